#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/cli_options.h"
#include "cli/csv_output.h"
#include "cli/run_figures.h"
#include "console/progress_bar.h"
#include "density/result_field.h"
#include "density/run_host.h"
#include "points/point_file_report.h"

// The companion as the run's host: the fields and columns come from the command line, messages
// go to standard error as "tovrel-density-cli: <message>", the progress bar follows the run on a
// terminal, and Ctrl+C is the Stop button. Buttons and focus have no meaning here. Every result
// line goes to the summary's figures (RunFigures) and, with a CSV, to its rows (CsvOutput): the
// CSV is created when pass 2 begins (ResultLinesBegin, the run's first call after it has opened
// the result file and written its header), and a failure of the CSV throws out of the host's
// call, which ends the run like any error of pass 2.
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

  // Opens the CSV (CsvOutput::Begin), once the result file exists. Throws FileError and
  // ResultFileWriteError.
  void ResultLinesBegin() override;
  // Keeps what pass 1 found in the point file. Throws GridWithoutSpacing.
  void PointLinesRead(const PointFileReport& report) override;
  // Throws ResultFileWriteError when the CSV row cannot be written.
  void ResultLineWritten(const PointRecord& point, const DiskRingResult& result) override;

  // The CSV of the run's results (--csv, or the rows for the GIS outputs): its files and station
  // map are given to it before the run, it is closed or discarded after it.
  CsvOutput& Csv() noexcept { return csv_; }
  // What the summary is made from, the lines written so far.
  const RunFigures& Figures() const noexcept { return figures_; }

  // Before the run: the density field to compute after it (--field-radius). The host then keeps
  // which lines passed and, with a CSV, the rows wait until FinishField, which writes them with
  // the field's columns once every estimate is known.
  void UseField(const ResultFieldSettings& settings) { fieldSettings_ = settings; }
  // After a run that ended without an error (stopped or not): the field over the lines written,
  // then the CSV's rows. Throws ResultFileWriteError, std::runtime_error when the temporary file
  // fails, and what ComputeLeanResultField throws.
  void FinishField();
  // The field FinishField computed; absent before it or without --field-radius.
  const std::optional<ResultField>& DensityField() const noexcept { return field_; }

  // Prints an error that ended the run, like a message of the run.
  void ReportError(const std::string& text);
  // Erases the progress bar before the summary.
  void EndProgress() { progress_.Clear(); }

  bool MessageShown() const noexcept { return messageShown_; }
  // Ctrl+C was pressed, whether or not the run came to act on it.
  bool Interrupted() const noexcept;
  // What pass 1 found; absent when the run ended before pass 1 did.
  const std::optional<PointFileReport>& PointFileFound() const noexcept { return pointFileReport_; }

 private:
  CliOptions options_;
  char decimalSeparator_;
  std::FILE* messages_;
  ProgressBar progress_;
  int progressMax_ = 0;
  int progressPosition_ = 0;
  bool stopRequested_ = false;
  bool interruptActedOn_ = false;
  bool messageShown_ = false;
  std::optional<PointFileReport> pointFileReport_;
  std::optional<ResultFieldSettings> fieldSettings_;  // with --field-radius
  std::optional<ResultField> field_;
  CsvOutput csv_;
  RunFigures figures_;
};
