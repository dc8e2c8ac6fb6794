#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "console/progress_bar.h"
#include "cli/run_summary.h"
#include "cli/station_map.h"
#include "points/point_file_report.h"
#include "cli/row_spill.h"
#include "files/replace_file.h"
#include "density/result_field.h"
#include "density/run_host.h"
#include "files/file_handle.h"
#include "gis/csv_rows.h"
#include "results/result_file.h"

// The companion as the run's host: the fields and columns come from the command line, messages
// go to standard error as "tovrel-density-cli: <message>", the progress bar follows the run on a
// terminal, and Ctrl+C is the Stop button. Buttons and focus have no meaning here. With --csv
// the host also writes every result line as a CSV row: the CSV is created when pass 2 begins
// (ResultLinesBegin, the run's first call after it has opened the result file and written its
// header), and a failure of the CSV throws out of the host's call, which ends the run like any
// error of pass 2.
// A grid asked for without --grid-spacing, of a survey whose usable lines all stand at one
// position: thrown by CliHost::PointLinesRead, before the result file is opened. Bad usage.
class GridWithoutSpacing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CliHost : public RunHost {
 public:
  // `messages` receives the run's messages and, when `showProgress` is set, the progress bar.
  CliHost(CliOptions options, std::FILE* messages, bool showProgress);

  std::string FieldText(Field field) const override;
  int ColumnIndex(Quantity quantity) const override;
  char DecimalSeparator() const override { return decimalSeparator_; }

  void SetButtonEnabled(Button, bool) override {}
  void SetProgressMax(int max) override;
  int ProgressPosition() const override { return progressPosition_; }
  void SetProgressPosition(int position) override;

  void FocusField(Field) override {}
  void ShowMessage(const std::string& text) override;
  void ProcessPendingMessages() override {}
  bool StopRequested() const override;
  void SetStopRequested(bool requested) override;
  void CloseWindow() override {}

  // Creates the CSV's temporary and writes its header, once the result file exists. Throws
  // FileError when it cannot be created, ResultFileWriteError when the header cannot be written.
  void ResultLinesBegin() override;
  // Keeps what pass 1 found in the point file. Throws GridWithoutSpacing.
  void PointLinesRead(const PointFileReport& report) override;
  // Throws ResultFileWriteError when the CSV row cannot be written.
  void ResultLineWritten(const PointRecord& point, const DiskRingResult& result) override;

  // Before the run, when there is no --csv file: the CSV is written into a file without a name in
  // `folder` instead (removed by the system however the program ends), for the GIS outputs.
  // Throws FileError.
  void WriteCsvToRowsFile(const std::string& folder);
  // After CloseCsv: the CSV's rows for the GIS outputs, from the file of WriteCsvToRowsFile or the
  // --csv file read back. Throws GisError.
  CsvRowStream CsvRows();

  // Before the run: the station map of --stations for the CSV's station column.
  void UseStations(StationMap stations) { stations_ = std::move(stations); }
  // Before the run: the density field to compute after it (--field-radius). The host then keeps
  // which lines passed (their x, y, d and se(d) it keeps anyway) and, with a CSV, every line
  // written in a temporary file (RowSpill); the CSV gets the field's columns, its rows written by
  // FinishField once every estimate is known.
  void UseField(const ResultFieldSettings& settings) { fieldSettings_ = settings; }
  // After a run that ended without an error (stopped or not): the field over the lines written,
  // then the CSV's rows. Throws ResultFileWriteError, std::runtime_error when the temporary file
  // fails, and what ComputeLeanResultField throws.
  void FinishField();
  // The field FinishField computed; absent before it or without --field-radius.
  const std::optional<ResultField>& DensityField() const noexcept { return field_; }

  // Before the run, once the run's files have been checked against each other: false, with the
  // cause printed, when the CSV may not be replaced or cannot be created (files/replace_file.h),
  // so that nothing is written then.
  bool CheckCsvFile();
  // Writes out and closes the CSV after a run that ended without an error, beside it its column
  // types (results/csv_types.h), and gives them their names; nothing without one. Throws
  // ResultFileWriteError and FileError.
  void CloseCsv();
  // Leaves the CSV as it was before the run (a stop before its rows could be written).
  void DiscardCsv() noexcept;

  // Prints an error that ended the run, like a message of the run.
  void ReportError(const std::string& text);
  // Erases the progress bar before the summary.
  void EndProgress() { progress_.Clear(); }

  bool MessageShown() const noexcept { return messageShown_; }
  // Ctrl+C was pressed, whether or not the run came to act on it.
  bool Interrupted() const noexcept;
  std::int64_t LinesWritten() const noexcept { return linesWritten_; }
  // Points written as undefined (--undefined skip).
  std::int64_t UndefinedWritten() const noexcept { return undefinedWritten_; }
  // What pass 1 found; absent when the run ended before pass 1 did.
  const std::optional<PointFileReport>& PointFileFound() const noexcept { return pointFileReport_; }
  const std::vector<double>& DOfPassed() const noexcept { return dOfPassed_; }
  const std::vector<std::optional<double>>& SeOfPassed() const noexcept { return seOfPassed_; }
  // What the survey as a whole says, from the points written: the Parasnis fit of their own
  // faa - pom on nte and the station spacing of their positions.
  SurveySummary SurveyFigures() const;

 private:
  // The station column's name of a point: nullptr without a station map, empty for a point the
  // map does not name.
  const std::string* StationOf(const PointRecord& point) const;
  // One row of the open CSV, with the station's name when there is a station map.
  void WriteCsvRowOf(const PointRecord& point, const DiskRingResult& result,
                     const FieldColumns* field);

  CliOptions options_;
  char decimalSeparator_;
  std::FILE* messages_;
  ProgressBar progress_;
  int progressMax_ = 0;
  int progressPosition_ = 0;
  bool stopRequested_ = false;
  bool interruptActedOn_ = false;
  bool messageShown_ = false;
  std::int64_t linesWritten_ = 0;
  std::int64_t undefinedWritten_ = 0;
  std::optional<StationMap> stations_;  // with --stations
  std::vector<double> dOfPassed_;
  std::vector<std::optional<double>> seOfPassed_;  // se_d of the passed points, as dOfPassed_
  // x, y, nte and faa - pom of every point written, in file order.
  std::vector<double> xOfWritten_;
  std::vector<double> yOfWritten_;
  std::vector<double> nteOfWritten_;
  std::vector<double> gOfWritten_;
  std::optional<PointFileReport> pointFileReport_;
  std::unique_ptr<TemporaryOutput> csvTemporary_;  // the --csv file's, from the start of pass 2
  std::optional<ResultFile> csv_;  // open on csvTemporary_ from the start of pass 2
  std::optional<ResultFile> rowsFile_;  // the CSV's place without --csv, for the GIS outputs
  FileHandle rowsReader_;               // rowsFile_'s file, to read it back
  ResultFile* csvOut_ = nullptr;        // where the rows go: csv_ or rowsFile_; null for none
  std::optional<ResultFieldSettings> fieldSettings_;  // with --field-radius
  bool wholePoints_ = true;  // whether every point number written so far is a whole one
  std::vector<bool> passedWritten_;                   // with a field: which lines passed
  // With a field and a CSV: every line written, on disk until FinishField writes the rows.
  std::optional<RowSpill> fieldRows_;
  std::optional<ResultField> field_;
};
