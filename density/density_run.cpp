#include "density/density_run.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "density/estimate_queue.h"
#include "density/point_file_blocks.h"
#include "density/point_file_report.h"
#include "density/run_settings.h"
#include "density/same_file.h"
#include "density/window_estimate.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_file.h"
#include "store/key_order_load.h"
#include "store/point_index.h"
#include "store/point_table.h"
#include "store/sqlite_statement.h"
#include "store/window_bounds.h"

namespace {

constexpr char kPointFileRequired[] = "Input file with points of calc is required field";
constexpr char kResultFileRequired[] = "Output file name is required field";
constexpr char kSameFileNames[] = "Input and output file name must not be the same";
constexpr char kResultFileOpenFailed[] = "Error by opening file ";

// The three checks of the file fields. On a failure the message is shown, the focus moves and
// nothing else has happened.
bool CheckFileFields(RunHost& host, std::string& pointFilePath, std::string& resultFilePath) {
  pointFilePath = host.FieldText(Field::PointFile);
  if (pointFilePath.empty()) {
    host.ShowMessage(kPointFileRequired);
    host.FocusField(Field::PointFile);
    return false;
  }
  resultFilePath = host.FieldText(Field::ResultFile);
  if (resultFilePath.empty()) {
    host.ShowMessage(kResultFileRequired);
    host.FocusField(Field::ResultFile);
    return false;
  }
  // Opening the result file would empty the point file before pass 2 reads it.
  if (resultFilePath == pointFilePath || NameSameExistingFile(pointFilePath, resultFilePath)) {
    host.ShowMessage(kSameFileNames);
    host.FocusField(Field::ResultFile);
    return false;
  }
  return true;
}

// The radii, the six columns and last the minimum count; a conversion that fails throws and the
// later ones are not made.
void TakeSettings(const RunHost& host, RunSettings& settings) {
  // The user's locale does not change during a run, so its separator is asked for once.
  settings.decimalSeparator = host.DecimalSeparator();
  settings.innerRadiusM =
      ParseLocaleNumberOrThrow(host.FieldText(Field::InnerRadius), settings.decimalSeparator);
  settings.outerRadiusM =
      ParseLocaleNumberOrThrow(host.FieldText(Field::OuterRadius), settings.decimalSeparator);
  settings.columns = {host.ColumnIndex(Quantity::X),     host.ColumnIndex(Quantity::Y),
                      host.ColumnIndex(Quantity::Point), host.ColumnIndex(Quantity::Nte),
                      host.ColumnIndex(Quantity::Faa),   host.ColumnIndex(Quantity::Pom)};
  settings.minCount = ParseIntegerOrThrow(host.FieldText(Field::MinCount));
}

// Calc and Exit disabled, Stop enabled while it lives; the idle state again however the run ends.
class BusyButtons {
 public:
  explicit BusyButtons(RunHost& host) : host_(host) {
    host_.SetButtonEnabled(Button::Calc, false);
    host_.SetButtonEnabled(Button::Exit, false);
    host_.SetButtonEnabled(Button::Stop, true);
  }
  BusyButtons(const BusyButtons&) = delete;
  BusyButtons& operator=(const BusyButtons&) = delete;
  ~BusyButtons() {
    try {
      host_.SetButtonEnabled(Button::Calc, true);
      host_.SetButtonEnabled(Button::Exit, true);
      host_.SetButtonEnabled(Button::Stop, false);
    } catch (...) {
      // Leaving the buttons is no reason to replace the run's own ending.
    }
  }

 private:
  RunHost& host_;
};

// Closes the point table when an error ends the run. By then the statements declared after it
// have been released, so the close can succeed; its own failure is dropped, as the error that
// ended the run is the one that leaves.
class PointTableCloser {
 public:
  explicit PointTableCloser(SqliteDb& db) noexcept : db_(db) {}
  PointTableCloser(const PointTableCloser&) = delete;
  PointTableCloser& operator=(const PointTableCloser&) = delete;
  ~PointTableCloser() {
    if (!armed_) return;
    try {
      ClosePointTable(db_);
    } catch (...) {
    }
  }

  void Arm() noexcept { armed_ = true; }
  void Disarm() noexcept { armed_ = false; }

  // The close of a normal end, whose failure is an error of the run.
  void Close() {
    armed_ = false;
    ClosePointTable(db_);
  }

 private:
  SqliteDb& db_;
  bool armed_ = false;
};

// Pass 1: every usable line of the point file into the point table; the count of loaded lines
// (repeated (x, y) pairs included) and the unusable lines go to `report`. No message is processed
// here.
void LoadPointTable(SqliteDb& db, const RunSettings& settings, const RunOptions& options,
                    PointTableCloser& table, PointFileReport& report) {
  const PhaseTimer pass(options.phases, RunPhase::kPass1);
  PointFileBlocks blocks(settings, options.phases);
  table.Arm();
  SqliteStatement insert = OpenPointTable(db);
  std::int64_t loaded = 0;
  std::vector<PointRecord> block;
  std::vector<PointRecord> records;
  while (blocks.Next(block)) {
    loaded += static_cast<std::int64_t>(block.size());
    if (options.loadOrder == LoadOrder::kKey) {
      records.insert(records.end(), block.begin(), block.end());
      continue;
    }
    const PhaseTimer timer(options.phases, RunPhase::kInsert);
    for (const PointRecord& record : block) AddPoint(insert, record);
  }
  const PhaseTimer timer(options.phases, RunPhase::kInsert);
  if (options.loadOrder == LoadOrder::kKey) {
    AddPointsInKeyOrder(insert, records);
    records = std::vector<PointRecord>();
  }
  FinishLoad(db, insert);
  report = blocks.Report();
  report.usableLines = loaded;
}

// The usable lines of pass 2 in file order, read and parsed ahead in blocks on a thread of their
// own. An error of the reader is kept and thrown once every line before it has been taken.
class UsableLines {
 public:
  // Opens the point file; throws PointFileOpenError.
  UsableLines(const RunSettings& settings, RunPhaseTimes* times)
      : blocks_(std::in_place, settings, times, RunPhase::kPass2Read) {}

  // The next usable line; false at the end of the file or when the reader has failed.
  bool ReadAhead(PointRecord& record) {
    if (!returned_.empty()) {
      record = returned_.front();
      returned_.pop_front();
      return true;
    }
    if (taken_ == block_.size()) {
      if (error_ || !blocks_) return false;
      try {
        taken_ = 0;
        block_.clear();
        if (!blocks_->Next(block_)) {
          Close();
          return false;
        }
      } catch (...) {
        error_ = std::current_exception();
        return false;
      }
    }
    record = block_[taken_++];
    return true;
  }

  // Throws the reader's error once every line read before it has been taken.
  void ThrowKeptError() const {
    if (error_ && returned_.empty()) std::rethrow_exception(error_);
  }

  // The next usable line, or false at the end of the file; throws the reader's error.
  bool Next(PointRecord& record) {
    if (ReadAhead(record)) return true;
    ThrowKeptError();
    return false;
  }

  // Lines read ahead and not written, to be taken again before any other, in this order.
  void GiveBack(const std::vector<PointRecord>& records) {
    returned_.insert(returned_.begin(), records.begin(), records.end());
  }

  // Ends the reading and releases the point file.
  void Close() { blocks_.reset(); }

 private:
  std::optional<PointFileBlocks> blocks_;
  std::vector<PointRecord> block_;
  std::size_t taken_ = 0;  // lines of block_ taken
  std::deque<PointRecord> returned_;
  std::exception_ptr error_;
};

// The index engine's estimates: the point index and the workers that read it. Empty when the
// table refuses an index, the workers cannot start or the linked SQLite fails the margin check of
// the first bound resolver; the run then asks the table for every window.
class IndexEngine {
 public:
  IndexEngine(SqliteDb& db, const RunSettings& settings, const RunOptions& options) {
    const PhaseTimer timer(options.phases, RunPhase::kIndexBuild);
    PointIndexBuild build = PointIndex::Make(db, settings.decimalSeparator, settings.outerRadiusM);
    if (!build.index) return;
    index_ = std::move(build.index);
    const int count = WorkerCount(options.workers);
    try {
      std::vector<std::unique_ptr<PointEstimator>> estimators;
      for (int i = 0; i < count; ++i) {
        estimators.push_back(options.makeEstimator
                                 ? options.makeEstimator(*index_, settings)
                                 : std::make_unique<IndexEstimator>(*index_, settings));
      }
      queue_.emplace(std::move(estimators), static_cast<std::size_t>(count) * kSlotsPerWorker);
    } catch (const std::exception&) {
      // A resolver that cannot open its connection or whose margin check fails (BoundMarginError),
      // or a thread that cannot start.
      queue_.reset();
    }
  }

  EstimateQueue* Queue() { return queue_ ? &*queue_ : nullptr; }

  // Ends the workers; returns the lines pushed and not yet written, oldest first.
  std::vector<PointRecord> Abandon() {
    std::vector<PointRecord> records = queue_->Abandon();
    queue_.reset();
    return records;
  }

 private:
  // Enough estimates ahead to keep the workers busy while the host thread writes and processes
  // messages; few enough that a Stop wastes little.
  static constexpr std::size_t kSlotsPerWorker = 128;

  static int WorkerCount(int workers) {
    if (workers > 0) return workers;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
  }

  std::optional<PointIndex> index_;
  std::optional<EstimateQueue> queue_;  // after the index: its workers read it
};

// Where pass 2 takes each usable line and its estimate from, in file order.
class EstimateSource {
 public:
  enum class Step {
    kLine,    // a line and its estimate
    kEnd,     // no further line
    kGivenUp  // this source cannot go on; the lines it had read ahead are given back
  };

  virtual ~EstimateSource() = default;
  // On kLine, `line` holds the bytes of the line's result line (FormatResultLine).
  virtual Step Next(PointRecord& record, DiskRingResult& result, std::string& line) = 0;
};

// One window select of the point table per line, on the calling thread.
class QueryEstimates : public EstimateSource {
 public:
  QueryEstimates(SqliteDb& db, const RunSettings& settings, UsableLines& lines,
                 RunPhaseTimes* times)
      : db_(db), settings_(settings), lines_(lines), times_(times) {}

  Step Next(PointRecord& record, DiskRingResult& result, std::string& line) override {
    if (!lines_.Next(record)) return Step::kEnd;
    const PhaseTimer timer(times_, RunPhase::kEstimates);
    result = EstimateWithQuery(db_, settings_, record);
    char bytes[kMaxResultLineBytes];
    line.assign(bytes, FormatResultLine(bytes, record, result));
    return Step::kLine;
  }

 private:
  SqliteDb& db_;
  const RunSettings& settings_;
  UsableLines& lines_;
  RunPhaseTimes* times_;
};

// The estimates of the index engine's workers, handed back in line order. Gives up when SQLite
// reads a window bound otherwise than the index assumed (BoundMarginError): the workers end and
// that line and every line pushed after it go back to the usable lines.
class QueuedEstimates : public EstimateSource {
 public:
  QueuedEstimates(IndexEngine& engine, UsableLines& lines, RunPhaseTimes* times)
      : engine_(engine), lines_(lines), times_(times), done_(engine.Queue()->Capacity()) {}

  Step Next(PointRecord& record, DiskRingResult& result, std::string& line) override {
    if (next_ == taken_ && !TakeDone()) {
      lines_.ThrowKeptError();
      return Step::kEnd;
    }
    EstimateQueue::Done& done = done_[next_++];
    if (done.error) {
      try {
        std::rethrow_exception(done.error);
      } catch (const BoundMarginError&) {
        std::vector<PointRecord> notWritten;
        for (std::size_t i = next_ - 1; i < taken_; ++i) notWritten.push_back(done_[i].record);
        next_ = taken_;
        const std::vector<PointRecord> queued = engine_.Abandon();
        notWritten.insert(notWritten.end(), queued.begin(), queued.end());
        lines_.GiveBack(notWritten);
        return Step::kGivenUp;
      }
    }
    record = done.record;
    result = done.result;
    line.swap(done.line);
    return Step::kLine;
  }

 private:
  // Fills the queue with the lines read ahead, then takes the estimates done in line order, at
  // least one; false when no line is left to estimate.
  bool TakeDone() {
    EstimateQueue& queue = *engine_.Queue();
    ahead_.clear();
    for (std::size_t room = queue.Room(); ahead_.size() < room;) {
      PointRecord record;
      if (!lines_.ReadAhead(record)) break;
      ahead_.push_back(record);
    }
    queue.Push(ahead_.data(), ahead_.size());
    if (queue.Empty()) return false;
    // The time the calling thread awaits the workers.
    const PhaseTimer timer(times_, RunPhase::kEstimates);
    taken_ = queue.PopDone(done_.data(), done_.size());
    next_ = 0;
    return true;
  }

  IndexEngine& engine_;
  UsableLines& lines_;
  RunPhaseTimes* times_;
  std::vector<PointRecord> ahead_;
  std::vector<EstimateQueue::Done> done_;  // taken from the queue, in line order
  std::size_t taken_ = 0;                  // of done_
  std::size_t next_ = 0;                   // the first of done_ not handed on
};

// Pass 2: one result line per usable line, progress on every tenth, messages and the stop test
// after each. At its end, normal or by Stop, the point table and the reader are closed.
void WriteResultLines(RunHost& host, SqliteDb& db, const RunSettings& settings,
                      const RunOptions& options, std::int64_t loaded, ResultFile& resultFile,
                      PointTableCloser& table) {
  const PhaseTimer pass(options.phases, RunPhase::kPass2);
  std::optional<IndexEngine> engine;
  if (options.engine == DensityEngine::kIndex) engine.emplace(db, settings, options);

  UsableLines lines(settings, options.phases);
  host.ResultLinesBegin();
  host.SetProgressMax(static_cast<int>((loaded + 9) / 10));
  host.SetProgressPosition(0);
  host.ProcessPendingMessages();

  QueryEstimates queried(db, settings, lines, options.phases);
  std::optional<QueuedEstimates> queued;
  if (engine && engine->Queue() != nullptr) queued.emplace(*engine, lines, options.phases);
  EstimateSource* source = queued ? static_cast<EstimateSource*>(&*queued) : &queried;

  std::int64_t written = 0;
  PointRecord record;
  DiskRingResult result;
  std::string line;
  for (;;) {
    const EstimateSource::Step step = source->Next(record, result, line);
    if (step == EstimateSource::Step::kEnd) break;
    if (step == EstimateSource::Step::kGivenUp) {
      // The lines given back and every later one ask the table.
      source = &queried;
      continue;
    }
    {
      const PhaseTimer timer(options.phases, RunPhase::kWrite);
      resultFile.Write(line.data(), line.size());
    }
    const PhaseTimer timer(options.phases, RunPhase::kHostCalls);
    host.ResultLineWritten(record, result);
    ++written;
    if (written % 10 == 0) host.SetProgressPosition(host.ProgressPosition() + 1);
    host.ProcessPendingMessages();
    if (host.StopRequested()) {
      host.SetStopRequested(false);
      break;
    }
  }
  engine.reset();
  table.Close();
  lines.Close();
}

}  // namespace

void RunDensity(RunHost& host, SqliteDb& db, const RunOptions& options) {
  RunSettings settings;
  if (!CheckFileFields(host, settings.pointFilePath, settings.resultFilePath)) return;
  TakeSettings(host, settings);
  settings.skipUndefined = options.skipUndefined;

  // Declared in the reverse order of their release when an error ends the run: the reader and
  // the statement of the current pass go first (they live in the pass), then the point table,
  // then the result file with the header and the lines written so far, then the buttons.
  const BusyButtons busy(host);
  std::optional<ResultFile> resultFile;
  PointTableCloser table(db);

  PointFileReport report;
  LoadPointTable(db, settings, options, table, report);
  const std::int64_t loaded = report.usableLines;
  host.PointLinesRead(report);

  resultFile = OpenResultFile(settings.resultFilePath);
  if (!resultFile) {
    // The window closes and the application ends; the connection goes with the window.
    table.Disarm();
    host.ShowMessage(kResultFileOpenFailed + settings.resultFilePath);
    host.CloseWindow();
    return;
  }
  WriteResultHeader(*resultFile);

  WriteResultLines(host, db, settings, options, loaded, *resultFile, table);
  CloseResultFile(*resultFile);
}
