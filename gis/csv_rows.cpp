/*
 * Reads a CSV file in blocks, cuts each block at its last line end and parses the whole lines into
 * rows that Next hands out one at a time. The bytes behind the cut wait in carry_ and begin the
 * next block. The first record becomes the columns, against which later records are counted, so
 * the header is read on construction and again by Rewind.
 */
#include "gis/csv_rows.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/file_error.h"
#include "gis/gis_error.h"
#include "tables/csv.h"

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

}  // namespace

CsvRowStream::CsvRowStream(FileHandle file, std::string name)
    : file_(std::move(file)), name_(std::move(name)) {
  std::rewind(file_.Get());
  ReadHeader();
}

CsvRowStream CsvRowStream::Open(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) throw GisError(OpenErrorText(path, errno));
  return CsvRowStream(std::move(file), path);
}

std::optional<std::size_t> CsvRowStream::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == name) return i;
  }
  return std::nullopt;
}

bool CsvRowStream::ReadBlock() {
  rows_.clear();
  rowLines_.clear();
  nextRow_ = 0;
  while (rows_.empty()) {
    if (atEnd_) return false;
    if (stop_ != nullptr && stop_()) throw GisStopped("stopped while reading " + name_);
    std::string text = std::move(carry_);
    carry_.clear();
    // The carried bytes stay in front and the new ones go behind them, which completes the line
    // that the last cut split.
    const std::size_t start = text.size();
    text.resize(start + kBlockBytes);
    const std::size_t count = std::fread(text.data() + start, 1, kBlockBytes, file_.Get());
    text.resize(start + count);
    if (count < kBlockBytes) {
      if (std::ferror(file_.Get()) != 0) throw GisError(OpenErrorText(name_, errno ? errno : EIO));
      atEnd_ = true;
    } else {
      // A full block without a line end is carried over entirely, and the loop reads on with a
      // longer text.
      const std::size_t lastEnd = text.find_last_of("\r\n");
      // A line end split between two reads (CR here, LF next) is kept whole with the next block.
      std::size_t keep = lastEnd == std::string::npos ? 0 : lastEnd + 1;
      if (keep > 0 && text[keep - 1] == '\r') --keep;
      carry_ = text.substr(keep);
      text.resize(keep);
    }
    const std::size_t firstLine = blockLine_;
    blockLine_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    CsvReader reader(text, ',', /*trimBlanks=*/false);
    CsvRecord record;
    try {
      while (reader.Next(record)) {
        const std::size_t line = firstLine + record.line - 1;
        const auto fail = [&](const std::string& problem) {
          throw GisError(name_ + ", line " + std::to_string(line) + ": " + problem);
        };
        if (!record.malformed.empty()) fail(record.malformed);
        if (columns_.empty()) {
          columns_ = std::move(record.fields);
        } else if (record.fields.size() != columns_.size()) {
          fail(std::to_string(record.fields.size()) + " fields where the header has " +
               std::to_string(columns_.size()));
        } else {
          rows_.push_back(std::move(record.fields));
          rowLines_.push_back(line);
        }
      }
    } catch (const CsvError& error) {
      throw GisError(name_ + ", " + error.what());
    }
  }
  return true;
}

void CsvRowStream::ReadHeader() {
  // The header is the first record of the first block; the block's rows wait for Next.
  ReadBlock();
}

bool CsvRowStream::Next(std::vector<std::string>& row) {
  if (nextRow_ >= rows_.size() && !ReadBlock()) return false;
  row = std::move(rows_[nextRow_++]);
  ++rowsRead_;
  return true;
}

void CsvRowStream::Rewind() {
  std::rewind(file_.Get());
  carry_.clear();
  // ReadBlock takes a record for the header only while columns_ is empty, so these resets must
  // come before ReadHeader.
  blockLine_ = 1;
  atEnd_ = false;
  columns_.clear();
  rowsRead_ = 0;
  ReadHeader();
}
