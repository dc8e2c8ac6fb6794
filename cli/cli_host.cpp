#include "cli/cli_host.h"

#include <utility>

#include "cli/interrupt.h"
#include "density/disk_ring_result.h"
#include "points/decimal_separator.h"

CliHost::CliHost(CliOptions options, std::FILE* messages, bool showProgress)
    : options_(std::move(options)),
      // A command-line run lives in one environment, so the user's separator is asked for once.
      decimalSeparator_(options_.decimalSeparator.value_or(UserDecimalSeparator())),
      messages_(messages),
      progress_(messages, showProgress) {}

std::string CliHost::FieldText(Field field) const {
  switch (field) {
    case Field::PointFile:
      return options_.pointFile;
    case Field::ResultFile:
      return options_.resultFile;
    case Field::InnerRadius:
      return options_.innerRadius;
    case Field::OuterRadius:
      return options_.outerRadius;
    case Field::MinCount:
      return options_.minCount;
  }
  return {};
}

int CliHost::ColumnIndex(Quantity quantity) const {
  return options_.columns[static_cast<std::size_t>(quantity)];
}

void CliHost::SetProgressMax(int max) {
  progressMax_ = max;
  progress_.Show(progressPosition_, progressMax_, linesWritten_);
}

void CliHost::SetProgressPosition(int position) {
  progressPosition_ = position;
  progress_.Show(progressPosition_, progressMax_, linesWritten_);
}

void CliHost::ShowMessage(const std::string& text) {
  messageShown_ = true;
  ReportError(text);
}

void CliHost::ReportError(const std::string& text) {
  progress_.Clear();
  std::fprintf(messages_, "%s: %s\n", kCliProgramName, text.c_str());
  std::fflush(messages_);
}

bool CliHost::StopRequested() const { return stopRequested_ || InterruptPending(); }

void CliHost::SetStopRequested(bool requested) {
  if (!requested && InterruptPending()) {
    interruptActedOn_ = true;
    ClearInterrupt();
  }
  stopRequested_ = requested;
}

bool CliHost::Interrupted() const noexcept { return interruptActedOn_ || InterruptPending(); }

void CliHost::ResultLineWritten(const PointRecord& /*point*/, const DiskRingResult& result) {
  ++linesWritten_;
  if (result.passed) dOfPassed_.push_back(result.d);
}
