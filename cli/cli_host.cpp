#include "cli/cli_host.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "console/interrupt.h"
#include "files/file_error.h"
#include "points/decimal_separator.h"
#include "points/parse_locale_number.h"

CliHost::CliHost(CliOptions options, std::FILE* messages, bool showProgress)
    : options_(std::move(options)),
      // A command-line run lives in one environment, so the user's separator is asked for once.
      decimalSeparator_(options_.decimalSeparator.value_or(UserDecimalSeparator())),
      messages_(messages),
      progress_(messages, showProgress),
      csv_(options_.csvFile) {}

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
  // The enumerator's value is the index, so Quantity has to keep the order of the --columns
  // letters: x, y, point, nte, faa, pom.
  return options_.columns[static_cast<std::size_t>(quantity)];
}

void CliHost::ResultLinesBegin() { csv_.Begin(fieldSettings_.has_value()); }

void CliHost::SetProgressMax(int max) {
  progressMax_ = max;
  progress_.Show(progressPosition_, progressMax_, figures_.LinesWritten());
}

void CliHost::SetProgressPosition(int position) {
  progressPosition_ = position;
  progress_.Show(progressPosition_, progressMax_, figures_.LinesWritten());
}

void CliHost::ShowMessage(const std::string& text) {
  // The run shows its own message for a result file that cannot be opened, without the cause; the
  // failed open has just set errno, and the companion names the cause after it.
  const int cause = errno;
  messageShown_ = true;
  if (text == "Error by opening file " + options_.resultFile && cause != 0) {
    ReportError(text + ": " + FileCauseText(cause));
    return;
  }
  ReportError(text);
}

void CliHost::ReportError(const std::string& text) {
  progress_.Clear();
  std::fprintf(messages_, "%s: %s\n", kCliProgramName, text.c_str());
  std::fflush(messages_);
}

bool CliHost::StopRequested() const { return stopRequested_ || InterruptPending(); }

void CliHost::SetStopRequested(bool requested) {
  // Withdrawing the stop also consumes a pending Ctrl+C, because StopRequested would otherwise
  // stay true. interruptActedOn_ remembers it, so Interrupted still answers true afterwards.
  if (!requested && InterruptPending()) {
    interruptActedOn_ = true;
    ClearInterrupt();
  }
  stopRequested_ = requested;
}

bool CliHost::Interrupted() const noexcept { return interruptActedOn_ || InterruptPending(); }

void CliHost::PointLinesRead(const PointFileReport& report) {
  pointFileReport_ = report;
  // Before the result file is opened: a grid that needs the station spacing, of a survey that has
  // none, is refused before anything is written.
  if (options_.gis.gridFile.size() > 0 && !options_.gis.gridSpacingM && report.usableLines > 0 &&
      !report.distinctPositions) {
    throw GridWithoutSpacing(
        "--grid: the survey has no station spacing (fewer than two stations apart); give "
        "--grid-spacing; nothing written");
  }
  // Pass 2 writes a line for each usable line, and each goes into the figures: room for all of
  // them at once.
  figures_.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(report.usableLines, 0)),
                   fieldSettings_.has_value());
}

void CliHost::ResultLineWritten(const PointRecord& point, const DiskRingResult& result) {
  figures_.Add(point, result, fieldSettings_.has_value());
  // The field's columns need every estimate: with a field the rows wait for FinishField.
  csv_.Add(point, result, fieldSettings_.has_value());
}

void CliHost::FinishField() {
  if (!fieldSettings_) return;
  ResultFieldSettings settings = *fieldSettings_;
  // The run has read the outer radius already: it converts.
  settings.outerRadiusM = ParseLocaleNumber(options_.outerRadius, decimalSeparator_).value_or(0);
  field_ = figures_.Field(settings);
  csv_.WriteFieldRows(*field_);
}
