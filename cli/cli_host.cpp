#include "cli/cli_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/interrupt.h"
#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "files/file_error.h"
#include "files/replace_file.h"
#include "points/decimal_separator.h"
#include "points/station_spacing.h"
#include "results/parasnis.h"
#include "points/parse_locale_number.h"
#include "results/csv_export.h"
#include "results/csv_types.h"
#include "results/disk_ring_result.h"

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

void CliHost::ResultLinesBegin() {
  if (csvOut_ != nullptr) return;
  if (options_.csvFile.empty()) {
    if (!rowsFile_) return;
    csvOut_ = &*rowsFile_;
  } else {
    // Written into its temporary, which takes the CSV's name when the run has ended: a failure
    // or a second Ctrl+C leaves the CSV as it was.
    csvTemporary_ = std::make_unique<TemporaryOutput>(options_.csvFile);
    csv_.emplace(csvTemporary_->OpenStream(), options_.csvFile);
    csvOut_ = &*csv_;
  }
  WriteCsvHeader(*csvOut_, stations_.has_value(), fieldSettings_.has_value());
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
  // Pass 2 writes a line for each usable line, and each goes into the figures (and the field's
  // rows): room for all of them at once, not by doubling and copying.
  const auto lines = static_cast<std::size_t>(std::max<std::int64_t>(report.usableLines, 0));
  for (std::vector<double>* figures : {&xOfWritten_, &yOfWritten_, &nteOfWritten_, &gOfWritten_}) {
    figures->reserve(lines);
  }
  if (fieldSettings_) passedWritten_.reserve(lines);
}

void CliHost::ResultLineWritten(const PointRecord& point, const DiskRingResult& result) {
  ++linesWritten_;
  xOfWritten_.push_back(point.x);
  yOfWritten_.push_back(point.y);
  nteOfWritten_.push_back(point.nte);
  gOfWritten_.push_back(point.faa - point.pom);
  if (result.undefined) ++undefinedWritten_;
  wholePoints_ = wholePoints_ && IsWholePointNumber(point.point);
  if (result.passed) {
    dOfPassed_.push_back(result.d);
    seOfPassed_.push_back(result.se_d);
  }
  if (fieldSettings_) {
    // The field's columns need every estimate: the rows wait for FinishField, on disk.
    passedWritten_.push_back(result.passed);
    if (csvOut_ != nullptr) {
      if (!fieldRows_) fieldRows_.emplace();
      fieldRows_->Append(point, result);
    }
    return;
  }
  if (csvOut_ != nullptr) WriteCsvRowOf(point, result, nullptr);
}

const std::string* CliHost::StationOf(const PointRecord& point) const {
  if (!stations_) return nullptr;
  static const std::string kNoStation;
  const std::string* station = stations_->Find(point.point);
  return station != nullptr ? station : &kNoStation;
}

void CliHost::WriteCsvRowOf(const PointRecord& point, const DiskRingResult& result,
                            const FieldColumns* field) {
  WriteCsvRow(*csvOut_, point, result, StationOf(point), field);
}

SurveySummary CliHost::SurveyFigures() const {
  SurveySummary survey;
  survey.parasnis = FitParasnis(nteOfWritten_, gOfWritten_);
  survey.spacingM = MedianNearestNeighbourDistance(xOfWritten_, yOfWritten_);
  return survey;
}

void CliHost::FinishField() {
  if (!fieldSettings_) return;
  ResultFieldSettings settings = *fieldSettings_;
  // The run has read the outer radius already: it converts.
  settings.outerRadiusM = ParseLocaleNumber(options_.outerRadius, decimalSeparator_).value_or(0);
  field_ = ComputeLeanResultField(xOfWritten_, yOfWritten_, passedWritten_, dOfPassed_,
                                  seOfPassed_, settings);
  if (csvOut_ == nullptr || !fieldRows_) return;
  // Every row waited for the field, so they are formatted now side by side, a chunk on each
  // processor, and written chunk by chunk in their order: the same bytes as one after another.
  constexpr std::size_t kChunkRows = 4096;
  const std::size_t rows = fieldRows_->Size();
  const std::size_t threads = static_cast<std::size_t>(UsableCpuCount());
  std::vector<std::string> chunks(threads);
  std::vector<PointRecord> points;
  std::vector<DiskRingResult> results;
  fieldRows_->Rewind();
  for (std::size_t first = 0; first < rows; first += threads * kChunkRows) {
    fieldRows_->Read(std::min(rows - first, threads * kChunkRows), points, results);
    const std::size_t round = (points.size() + kChunkRows - 1) / kChunkRows;
    RunOnThreads(static_cast<int>(round), [&](int chunk) {
      std::string& text = chunks[static_cast<std::size_t>(chunk)];
      text.clear();
      const std::size_t begin = static_cast<std::size_t>(chunk) * kChunkRows;
      const std::size_t end = std::min(points.size(), begin + kChunkRows);
      for (std::size_t i = begin; i < end; ++i) {
        const FieldColumns columns = FieldColumnsAt(*field_, first + i, points[i]);
        AppendCsvRow(text, points[i], results[i], StationOf(points[i]), &columns);
      }
    });
    for (std::size_t c = 0; c < round; ++c) csvOut_->Write(chunks[c].data(), chunks[c].size());
  }
  fieldRows_.reset();
}

bool CliHost::CheckCsvFile() {
  if (options_.csvFile.empty()) return true;
  try {
    CheckReplaceable(options_.csvFile);
  } catch (const FileError& error) {
    ReportError(error.what());
    return false;
  }
  return true;
}

void CliHost::CloseCsv() {
  if (rowsFile_) CloseResultFile(*rowsFile_);
  if (!csv_) return;
  CloseResultFile(*csv_);
  csvTemporary_->Commit();
  // A CSV named "....csvt" is its own sidecar's name: it keeps its rows and gets no types.
  if (CsvTypesPath(options_.csvFile) == options_.csvFile) return;
  WriteCsvTypes(options_.csvFile,
                CsvHeaderColumns(stations_.has_value(), fieldSettings_.has_value()), wholePoints_);
}

void CliHost::WriteCsvToRowsFile(const std::string& folder) {
  // A file without a name where the GIS outputs go (they need the room there anyway), or the
  // system's temporary file where the file system cannot make one.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::FILE* const fallback = std::tmpfile();
    if (fallback == nullptr) throw OpenFailure("for the CSV's rows in " + folder, errno);
    fd = ::dup(::fileno(fallback));
    std::fclose(fallback);
    if (fd < 0) throw OpenFailure("for the CSV's rows in " + folder, errno);
  }
  Descriptor own(fd);
  // Two streams on one open file: the rows are written through one and read back through the
  // other, which rewinds the shared offset first.
  const int second = ::dup(own.Get());
  if (second < 0) throw OpenFailure("for the CSV's rows in " + folder, errno);
  Descriptor other(second);
  FileHandle reader(::fdopen(own.Get(), "rb"));
  if (!reader) throw OpenFailure("for the CSV's rows in " + folder, errno);
  own.Release();
  std::FILE* const writer = ::fdopen(other.Get(), "wb");
  if (writer == nullptr) throw OpenFailure("for the CSV's rows in " + folder, errno);
  other.Release();
  rowsFile_.emplace(writer, "the CSV's rows for the GIS outputs in " + folder);
  rowsReader_ = std::move(reader);
}

CsvRowStream CliHost::CsvRows() {
  if (rowsReader_) return CsvRowStream(std::move(rowsReader_), "the CSV");
  return CsvRowStream::Open(options_.csvFile);
}

void CliHost::DiscardCsv() noexcept {
  csv_.reset();
  if (csvTemporary_) csvTemporary_->Discard();
}
