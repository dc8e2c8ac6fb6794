#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/progress_bar.h"
#include "density/run_host.h"

// The companion as the run's host: the fields and columns come from the command line, messages
// go to standard error as "tovrel-density-cli: <message>", the progress bar follows the run on a
// terminal, and Ctrl+C is the Stop button. Buttons and focus have no meaning here.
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

  void ResultLineWritten(const PointRecord& point, const DiskRingResult& result) override;

  // Prints an error that ended the run, like a message of the run.
  void ReportError(const std::string& text);
  // Erases the progress bar before the summary.
  void EndProgress() { progress_.Clear(); }

  bool MessageShown() const noexcept { return messageShown_; }
  // Ctrl+C was pressed, whether or not the run came to act on it.
  bool Interrupted() const noexcept;
  std::int64_t LinesWritten() const noexcept { return linesWritten_; }
  const std::vector<double>& DOfPassed() const noexcept { return dOfPassed_; }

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
  std::int64_t linesWritten_ = 0;
  std::vector<double> dOfPassed_;
};
