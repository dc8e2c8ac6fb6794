#include "cli/csv_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/parallel_work.h"
#include "base/usable_cpus.h"
#include "files/file_error.h"
#include "results/csv_export.h"
#include "results/csv_types.h"

void CsvOutput::WriteToRowsFile(const std::string& folder) {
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

void CsvOutput::CheckFile() const {
  if (!csvFile_.empty()) CheckReplaceable(csvFile_);
}

void CsvOutput::Begin(bool withField) {
  if (out_ != nullptr) return;
  withField_ = withField;
  if (csvFile_.empty()) {
    if (!rowsFile_) return;
    out_ = &*rowsFile_;
  } else {
    csvTemporary_ = std::make_unique<TemporaryOutput>(csvFile_);
    csv_.emplace(csvTemporary_->OpenStream(), csvFile_);
    out_ = &*csv_;
  }
  WriteCsvHeader(*out_, stations_.has_value(), withField);
}

void CsvOutput::Add(const PointRecord& point, const DiskRingResult& result, bool waitForField) {
  wholePoints_ = wholePoints_ && IsWholePointNumber(point.point);
  if (out_ == nullptr) return;
  if (waitForField) {
    // The field's columns need every estimate: the rows wait for WriteFieldRows, on disk.
    if (!fieldRows_) fieldRows_.emplace();
    fieldRows_->Append(point, result);
    return;
  }
  WriteCsvRow(*out_, point, result, StationOf(point), nullptr);
}

void CsvOutput::WriteFieldRows(const ResultField& field) {
  if (out_ == nullptr || !fieldRows_) return;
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
        const FieldColumns columns = FieldColumnsAt(field, first + i, points[i]);
        AppendCsvRow(text, points[i], results[i], StationOf(points[i]), &columns);
      }
    });
    for (std::size_t c = 0; c < round; ++c) out_->Write(chunks[c].data(), chunks[c].size());
  }
  fieldRows_.reset();
}

void CsvOutput::Close() {
  if (rowsFile_) CloseResultFile(*rowsFile_);
  if (!csv_) return;
  CloseResultFile(*csv_);
  csvTemporary_->Commit();
  // A CSV named "....csvt" is its own sidecar's name: it keeps its rows and gets no types.
  if (CsvTypesPath(csvFile_) == csvFile_) return;
  WriteCsvTypes(csvFile_, CsvHeaderColumns(stations_.has_value(), withField_), wholePoints_);
}

void CsvOutput::Discard() noexcept {
  csv_.reset();
  if (csvTemporary_) csvTemporary_->Discard();
}

CsvRowStream CsvOutput::Rows() {
  if (rowsReader_) return CsvRowStream(std::move(rowsReader_), "the CSV");
  return CsvRowStream::Open(csvFile_);
}

const std::string* CsvOutput::StationOf(const PointRecord& point) const {
  if (!stations_) return nullptr;
  static const std::string kNoStation;
  const std::string* station = stations_->Find(point.point);
  return station != nullptr ? station : &kNoStation;
}
