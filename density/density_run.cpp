#include "density/density_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "density/disk_ring_estimate.h"
#include "density/disk_ring_result.h"
#include "density/result_file.h"
#include "density/run_settings.h"
#include "density/same_file.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"
#include "points/point_line.h"
#include "points/point_line_reader.h"
#include "points/point_record.h"
#include "store/point_table.h"
#include "store/sqlite_query.h"
#include "store/sqlite_statement.h"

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
  settings.innerRadiusM =
      ParseLocaleNumberOrThrow(host.FieldText(Field::InnerRadius), host.DecimalSeparator());
  settings.outerRadiusM =
      ParseLocaleNumberOrThrow(host.FieldText(Field::OuterRadius), host.DecimalSeparator());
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

// Pass 1: every usable line of the point file into the point table. Returns the count of loaded
// lines, repeated (x, y) pairs included. No message is processed here.
std::int64_t LoadPointTable(RunHost& host, SqliteDb& db, const RunSettings& settings,
                            PointTableCloser& table) {
  PointLineReader reader;
  reader.Open(settings.pointFilePath);
  table.Arm();
  SqliteStatement insert = OpenPointTable(db);
  std::int64_t loaded = 0;
  PointRecord record;
  while (!reader.EndOfStream()) {
    const std::string line = reader.ReadLine();
    if (!ParsePointLine(line, host.DecimalSeparator(), settings.columns, record)) continue;
    AddPoint(insert, record);
    ++loaded;
  }
  FinishLoad(db, insert);
  reader.Close();
  return loaded;
}

// The estimate of one point over the rows of its window, in the order the query delivers them.
DiskRingResult EstimatePoint(const RunHost& host, SqliteDb& db, const RunSettings& settings,
                             const PointRecord& point) {
  DiskRingEstimate estimate(point.x, point.y, settings.innerRadiusM, settings.outerRadiusM,
                            settings.minCount);
  SqliteQuery query = QueryWindow(db, point.x, point.y, settings.outerRadiusM);
  while (!query.AtEnd()) {
    estimate.Add(ReadNeighbour(query, host.DecimalSeparator()));
    query.Advance();
  }
  query.Finalize();
  return estimate.Finish();
}

// Pass 2: one result line per usable line, progress on every tenth, messages and the stop test
// after each. At its end, normal or by Stop, the point table and the reader are closed.
void WriteResultLines(RunHost& host, SqliteDb& db, const RunSettings& settings, std::int64_t loaded,
                      ResultFile& resultFile, PointTableCloser& table) {
  PointLineReader reader;
  reader.Open(settings.pointFilePath);
  host.SetProgressMax(static_cast<int>((loaded + 9) / 10));
  host.SetProgressPosition(0);
  host.ProcessPendingMessages();

  std::int64_t written = 0;
  PointRecord record;
  while (!reader.EndOfStream()) {
    const std::string line = reader.ReadLine();
    if (!ParsePointLine(line, host.DecimalSeparator(), settings.columns, record)) continue;
    const DiskRingResult result = EstimatePoint(host, db, settings, record);
    WriteResultLine(resultFile, record, result);
    host.ResultLineWritten(record, result);
    ++written;
    if (written % 10 == 0) host.SetProgressPosition(host.ProgressPosition() + 1);
    host.ProcessPendingMessages();
    if (host.StopRequested()) {
      host.SetStopRequested(false);
      break;
    }
  }
  table.Close();
  reader.Close();
}

}  // namespace

void RunDensity(RunHost& host, SqliteDb& db) {
  RunSettings settings;
  if (!CheckFileFields(host, settings.pointFilePath, settings.resultFilePath)) return;
  TakeSettings(host, settings);

  // Declared in the reverse order of their release when an error ends the run: the reader and
  // the statement of the current pass go first (they live in the pass), then the point table,
  // then the result file with the header and the lines written so far, then the buttons.
  const BusyButtons busy(host);
  std::optional<ResultFile> resultFile;
  PointTableCloser table(db);

  const std::int64_t loaded = LoadPointTable(host, db, settings, table);

  resultFile = OpenResultFile(settings.resultFilePath);
  if (!resultFile) {
    // The window closes and the application ends; the connection goes with the window.
    table.Disarm();
    host.ShowMessage(kResultFileOpenFailed + settings.resultFilePath);
    host.CloseWindow();
    return;
  }
  WriteResultHeader(*resultFile);

  WriteResultLines(host, db, settings, loaded, *resultFile, table);
  CloseResultFile(*resultFile);
}
