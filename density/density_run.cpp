#include "density/density_run.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "density/estimate_sources.h"
#include "density/floating_point_error.h"
#include "density/index_engine.h"
#include "density/point_file_blocks.h"
#include "points/point_file_report.h"
#include "density/run_guards.h"
#include "density/run_settings.h"
#include "files/run_files.h"
#include "density/usable_lines.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"
#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_file.h"
#include "store/key_order_load.h"
#include "store/point_index.h"
#include "store/point_table.h"
#include "store/sqlite_statement.h"
#include "store/table_rows.h"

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

// Pass 1's usable lines when the index engine takes its rows from them (LoadOrder::kKey): the
// point table is created and left empty, and loaded from the records only when a window must ask
// it.
struct DeferredLoad {
  std::optional<TableRows> rows;     // the index's rows, until the index is built
  std::vector<PointRecord> records;  // the usable lines in file order, until the table holds them
  bool pending = false;              // the table is empty and waits for `records`
  bool dropped = false;              // `records` were let go: the point file is read for them
};

// Loads the point table from the deferred records, as pass 1 would have, unless it holds them.
// Records let go while the index answered are read from the point file again, as pass 1 read
// them; its unusable lines were reported then.
void LoadDeferred(SqliteDb& db, const RunSettings& settings, DeferredLoad& deferred,
                  RunPhaseTimes* phases) {
  if (!deferred.pending) return;
  if (deferred.dropped) {
    PointFileBlocks blocks(settings, nullptr);
    std::vector<PointRecord> block;
    while (blocks.Next(block)) {
      deferred.records.insert(deferred.records.end(), block.begin(), block.end());
    }
    deferred.dropped = false;
  }
  const PhaseTimer timer(phases, RunPhase::kInsert);
  SqliteStatement insert = ReopenLoad(db);
  AddPointsInKeyOrder(insert, deferred.records);
  FinishLoad(db, insert);
  deferred.pending = false;
  deferred.records = std::vector<PointRecord>();
}

// Pass 1: every usable line of the point file into the point table, or into `deferred` when the
// index engine reads them from there; the count of loaded lines (repeated (x, y) pairs included)
// and the unusable lines go to `report`. No message is processed here.
void LoadPointTable(SqliteDb& db, const RunSettings& settings, const RunOptions& options,
                    PointTableCloser& table, PointFileReport& report, DeferredLoad& deferred) {
  const PhaseTimer pass(options.phases, RunPhase::kPass1);
  PointFileBlocks blocks(settings, options.phases);
  table.Arm();
  SqliteStatement insert = OpenPointTable(db);
  std::int64_t loaded = 0;
  std::vector<PointRecord> block;
  std::vector<PointRecord> records;
  std::optional<std::pair<double, double>> firstPosition;
  bool distinct = false;
  while (blocks.Next(block)) {
    if (options.stopPass1 != nullptr && options.stopPass1()) throw RunStoppedInPass1();
    loaded += static_cast<std::int64_t>(block.size());
    for (std::size_t i = 0; !distinct && i < block.size(); ++i) {
      const PointRecord& point = block[i];
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
      if (!firstPosition) firstPosition.emplace(point.x, point.y);
      distinct = point.x != firstPosition->first || point.y != firstPosition->second;
    }
    if (options.loadOrder == LoadOrder::kKey) {
      records.insert(records.end(), block.begin(), block.end());
      continue;
    }
    const PhaseTimer timer(options.phases, RunPhase::kInsert);
    for (const PointRecord& record : block) AddPoint(insert, record);
  }
  const PhaseTimer timer(options.phases, RunPhase::kInsert);
  if (options.loadOrder == LoadOrder::kKey) {
    if (options.engine == DensityEngine::kIndex) {
      deferred.rows = TableRowsOf(records, settings.decimalSeparator);
    }
    if (deferred.rows) {
      deferred.records = std::move(records);
      deferred.pending = true;
    } else {
      AddPointsInKeyOrder(insert, records);
    }
    records = std::vector<PointRecord>();
  }
  FinishLoad(db, insert);
  report = blocks.Report();
  report.usableLines = loaded;
  report.distinctPositions = distinct;
}

// Pass 2: one result line per usable line, progress on every tenth, messages and the stop test
// after each. At its end, normal or by Stop, the point table and the reader are closed.
void WriteResultLines(RunHost& host, SqliteDb& db, const RunSettings& settings,
                      const RunOptions& options, std::int64_t loaded, ResultFile& resultFile,
                      PointTableCloser& table, DeferredLoad& deferred) {
  const PhaseTimer pass(options.phases, RunPhase::kPass2);
  std::optional<IndexEngine> engine;
  if (options.engine == DensityEngine::kIndex) {
    if (deferred.rows) {
      std::optional<PointIndex> index;
      {
        const PhaseTimer timer(options.phases, RunPhase::kIndexBuild);
        TableRows rows = std::move(*deferred.rows);
        deferred.rows.reset();
        index = PointIndex::FromKeyOrder(std::move(rows.xs), std::move(rows.ys),
                                         std::move(rows.values), settings.outerRadiusM)
                    .index;
      }
      if (index) engine.emplace(std::move(*index), settings, options);
    }
    if (!engine) {
      // No index from the records: the table's scan decides, as without them.
      LoadDeferred(db, settings, deferred, options.phases);
      engine.emplace(db, settings, options);
    }
  }
  // Every window asks the table.
  if (!engine || engine->Queue() == nullptr) LoadDeferred(db, settings, deferred, options.phases);
  // The workers answer from the index: the records would wait in memory beside it (as much again
  // as the rows of the index) for a table that a window needs only when SQLite reads a bound
  // outside its margin. They are let go and read again in that case.
  if (deferred.pending) {
    deferred.records = std::vector<PointRecord>();
    deferred.dropped = true;
  }

  UsableLines lines(settings, options.phases);
  host.ResultLinesBegin();
  host.SetProgressMax(static_cast<int>((loaded + 9) / 10));
  host.SetProgressPosition(0);
  host.ProcessPendingMessages();

  QueryEstimates queried(db, settings, lines, options.phases);
  std::optional<QueuedEstimates> queued;
  if (engine && engine->Queue() != nullptr) {
    queued.emplace(*engine, lines, options.phases, options.spatialBlockLines,
                   settings.outerRadiusM);
  }
  EstimateSource* source = queued ? static_cast<EstimateSource*>(&*queued) : &queried;

  std::int64_t written = 0;
  PointRecord record;
  std::int64_t lineNumber = 0;
  DiskRingResult result;
  std::string line;
  for (;;) {
    EstimateSource::Step step;
    try {
      step = source->Next(record, lineNumber, result, line);
    } catch (const FloatingPointError& error) {
      // The line's estimate: its number and record go with the message.
      throw PointEstimateError(error.what(), lineNumber, record);
    }
    if (step == EstimateSource::Step::kEnd) break;
    if (step == EstimateSource::Step::kGivenUp) {
      // The lines given back and every later one ask the table.
      LoadDeferred(db, settings, deferred, options.phases);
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
  DeferredLoad deferred;
  LoadPointTable(db, settings, options, table, report, deferred);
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

  WriteResultLines(host, db, settings, options, loaded, *resultFile, table, deferred);
  CloseResultFile(*resultFile);
}
