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

#include "results/disk_ring_result.h"
#include "density/estimate_queue.h"
#include "density/point_file_report.h"
#include "results/result_file.h"
#include "density/run_settings.h"
#include "density/same_file.h"
#include "density/window_estimate.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"
#include "points/point_line.h"
#include "points/point_line_reader.h"
#include "points/point_record.h"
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
void LoadPointTable(SqliteDb& db, const RunSettings& settings, PointTableCloser& table,
                    PointFileReport& report) {
  PointLineReader reader;
  reader.Open(settings.pointFilePath);
  table.Arm();
  SqliteStatement insert = OpenPointTable(db);
  report.otherSeparator = settings.decimalSeparator == '.' ? ',' : '.';
  std::int64_t lineNumber = 0;
  PointRecord record;
  while (!reader.EndOfStream()) {
    const std::string line = reader.ReadLine();
    ++lineNumber;
    const PointLineFault fault =
        ParsePointLineOrFault(line, settings.decimalSeparator, settings.columns, record);
    if (fault.kind != PointLineFault::Kind::kNone) {
      ++report.unusableLines;
      if (report.firstUnusable.size() < PointFileReport::kReasonsKept) {
        report.firstUnusable.push_back({lineNumber, DescribePointLineFault(fault)});
      }
      PointRecord other;
      if (ParsePointLine(line, report.otherSeparator, settings.columns, other)) {
        ++report.usableUnderOtherSeparator;
      }
      continue;
    }
    AddPoint(insert, record);
    ++report.usableLines;
  }
  FinishLoad(db, insert);
  reader.Close();
}

// The usable lines of pass 2 in file order. Lines may be read ahead of the one being written: an
// error of the reader is then kept and thrown once every line before it has been taken.
class UsableLines {
 public:
  UsableLines(PointLineReader& reader, const RunSettings& settings)
      : reader_(reader), settings_(settings) {}

  // The next usable line; false at the end of the file or when the reader has failed.
  bool ReadAhead(PointRecord& record) {
    if (!returned_.empty()) {
      record = returned_.front();
      returned_.pop_front();
      return true;
    }
    if (error_) return false;
    try {
      while (!reader_.EndOfStream()) {
        const std::string line = reader_.ReadLine();
        if (ParsePointLine(line, settings_.decimalSeparator, settings_.columns, record)) {
          return true;
        }
      }
    } catch (...) {
      error_ = std::current_exception();
    }
    return false;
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

 private:
  PointLineReader& reader_;
  const RunSettings& settings_;
  std::deque<PointRecord> returned_;
  std::exception_ptr error_;
};

// The index engine's estimates: the point index and the workers that read it. Empty when the
// table refuses an index or the workers cannot start; the run then asks the table for every
// window.
class IndexEngine {
 public:
  IndexEngine(SqliteDb& db, const RunSettings& settings, const RunOptions& options) {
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
      // A resolver that cannot open its connection, or a thread that cannot start.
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
  static constexpr std::size_t kSlotsPerWorker = 32;

  static int WorkerCount(int workers) {
    if (workers > 0) return workers;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
  }

  std::optional<PointIndex> index_;
  std::optional<EstimateQueue> queue_;  // after the index: its workers read it
};

// Pass 2: one result line per usable line, progress on every tenth, messages and the stop test
// after each. At its end, normal or by Stop, the point table and the reader are closed.
void WriteResultLines(RunHost& host, SqliteDb& db, const RunSettings& settings,
                      const RunOptions& options, std::int64_t loaded, ResultFile& resultFile,
                      PointTableCloser& table) {
  std::optional<IndexEngine> engine;
  if (options.engine == DensityEngine::kIndex) engine.emplace(db, settings, options);
  EstimateQueue* queue = engine ? engine->Queue() : nullptr;

  PointLineReader reader;
  reader.Open(settings.pointFilePath);
  host.ResultLinesBegin();
  host.SetProgressMax(static_cast<int>((loaded + 9) / 10));
  host.SetProgressPosition(0);
  host.ProcessPendingMessages();

  std::int64_t written = 0;
  // Writes the line and makes the host calls that follow it; true when Stop ends the run there.
  const auto writeLine = [&](const PointRecord& record, const DiskRingResult& result) {
    WriteResultLine(resultFile, record, result);
    host.ResultLineWritten(record, result);
    ++written;
    if (written % 10 == 0) host.SetProgressPosition(host.ProgressPosition() + 1);
    host.ProcessPendingMessages();
    if (host.StopRequested()) {
      host.SetStopRequested(false);
      return true;
    }
    return false;
  };

  UsableLines lines(reader, settings);
  PointRecord record;
  for (;;) {
    if (queue != nullptr) {
      while (queue->HasRoom() && lines.ReadAhead(record)) queue->Push(record);
      if (queue->Empty()) {
        lines.ThrowKeptError();
        break;
      }
      EstimateQueue::Done done = queue->Pop();
      if (done.error) {
        try {
          std::rethrow_exception(done.error);
        } catch (const BoundMarginError&) {
          // SQLite reads a bound otherwise than the index assumed: this line and every later one
          // ask the table.
          std::vector<PointRecord> ahead = engine->Abandon();
          ahead.insert(ahead.begin(), done.record);
          lines.GiveBack(ahead);
          queue = nullptr;
          continue;
        }
      }
      if (writeLine(done.record, done.result)) break;
    } else {
      if (!lines.Next(record)) break;
      if (writeLine(record, EstimateWithQuery(db, settings, record))) break;
    }
  }
  engine.reset();
  table.Close();
  reader.Close();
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
  LoadPointTable(db, settings, table, report);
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
