#include "results/result_file_reader.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_handle.h"
#include "results/result_format.h"
#include "tables/csv.h"

namespace {

constexpr std::array<std::string_view, kResultColumns.size()> kHeaderLabels = [] {
  std::array<std::string_view, kResultColumns.size()> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = kResultColumns[i].label;
  return labels;
}();

[[noreturn]] void ThrowBadLine(const std::string& path, std::size_t lineNumber) {
  throw ResultFileReadError(path + ", line " + std::to_string(lineNumber) +
                            ": not a line of a density result file");
}

// A finite number written with '.', nothing else in the text.
bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* const end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && last == end && std::isfinite(value);
}

bool ParseInt32(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const char* const end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && last == end;
}

// Splits at runs of spaces and tabs into at most `fields.size() + 1` fields; returns the count.
template <std::size_t Size>
std::size_t SplitOnBlanks(std::string_view line, std::array<std::string_view, Size>& fields) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (count == Size) return Size + 1;
    fields[count++] = line.substr(start, i - start);
  }
  return count;
}

// The complete lines of `text`, each without its line end, handed to `onLine` with its number.
// Returns true when the text ends inside a line, which is not handed over.
template <class OnLine>
bool ForEachCompleteLine(std::string_view text, OnLine&& onLine) {
  std::size_t start = 0;
  std::size_t number = 1;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return true;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    onLine(line, number);
    start = end + 1;
    ++number;
  }
  return false;
}

bool IsFixedWidthHeader(std::string_view line) {
  std::array<std::string_view, kResultColumns.size()> fields;
  if (SplitOnBlanks(line, fields) != fields.size()) return false;
  return fields == kHeaderLabels;
}

bool ParseFixedWidthLine(std::string_view line, ResultRecord& record) {
  std::array<std::string_view, kResultColumns.size()> fields;
  if (SplitOnBlanks(line, fields) != fields.size()) return false;
  PointRecord& p = record.point;
  DiskRingResult& r = record.result;
  double* const doubles[] = {&p.x,     &p.y,     &p.point, &p.nte,   &p.faa,   &p.pom, &r.p_nte,
                             &r.p_faa, &r.p_pom, &r.P_nte, &r.P_faa, &r.P_pom, &r.d};
  for (std::size_t i = 0; i < std::size(doubles); ++i) {
    if (!ParseDouble(fields[i], *doubles[i])) return false;
  }
  if (!ParseInt32(fields[13], r.n) || !ParseInt32(fields[14], r.N)) return false;
  // The run writes zeros in all seven columns only for a point below its minimum; a point that
  // passed has P_nte different from p_nte, or its d would have been a division by zero.
  record.passed = !(r.p_nte == 0 && r.p_faa == 0 && r.p_pom == 0 && r.P_nte == 0 && r.P_faa == 0 &&
                    r.P_pom == 0 && r.d == 0);
  record.se_d.reset();
  return true;
}

// The most columns of a CSV: every column, the station's and the field's.
constexpr std::size_t kMaxCsvColumns = kResultCsvColumns.size() + 1 + kResultCsvFieldColumns.size();
using CsvFields = std::array<std::string_view, kMaxCsvColumns>;

// Which columns a CSV of results has: a station column after point, a status column (files
// written before it have none), then the density field's columns (only after status).
struct CsvLayout {
  bool station = false;
  bool status = false;
  bool field = false;
  bool fieldNote = false;  // the field's columns end with field_note (files before it lack it)
  std::size_t FieldCount() const {
    return field ? kResultCsvFieldColumns.size() - (fieldNote ? 0 : 1) : 0;
  }
  std::size_t Count() const {
    return kResultCsvColumns.size() - (status ? 0 : 1) + (station ? 1 : 0) + FieldCount();
  }
};

// Splits one CSV record of a single line (tables/csv.h's ReadCsvLine: RFC 4180, a field may be
// quoted, "" inside quotes is one quote) into exactly `count` fields; false for any other count or
// a line that is not one well-formed record. The fields stay valid until the next call on the
// same thread.
bool SplitCsvLine(std::string_view line, std::size_t count, CsvFields& fields) {
  // Kept from line to line, so that the fields' buffers are reused.
  thread_local std::vector<std::string> read;
  if (!ReadCsvLine(line, ',', read) || read.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i) fields[i] = read[i];
  return true;
}

// The layout of a CSV header row, or nothing when the row is not one.
std::optional<CsvLayout> CsvHeaderLayout(std::string_view line) {
  for (const bool station : {false, true}) {
    for (const CsvLayout layout :
         {CsvLayout{station, true, true, true}, CsvLayout{station, true, true, false},
          CsvLayout{station, true, false, false}, CsvLayout{station, false, false, false}}) {
      CsvFields fields;
      if (!SplitCsvLine(line, layout.Count(), fields)) continue;
      // The names of now or of before, all of one kind.
      for (const auto* names : {&kResultCsvColumns, &kResultCsvColumnsFormerNames}) {
        std::size_t at = 0;
        bool same = true;
        for (std::size_t column = 0; column < names->size() - (layout.status ? 0 : 1); ++column) {
          same = same && fields[at++] == (*names)[column];
          if (column == 0 && station) same = same && fields[at++] == kResultCsvStationColumn;
        }
        for (std::size_t column = 0; column < layout.FieldCount(); ++column) {
          same = same && fields[at++] == kResultCsvFieldColumns[column];
        }
        if (same) return layout;
      }
    }
  }
  return std::nullopt;
}

// An empty field as nothing, a finite number as itself; false for anything else.
bool ParseOptionalDouble(std::string_view text, std::optional<double>& value) {
  value.reset();
  if (text.empty()) return true;
  double parsed = 0;
  if (!ParseDouble(text, parsed)) return false;
  value = parsed;
  return true;
}

// The note of a field_note column, or nothing for a text that is none.
std::optional<FieldNote> ParseFieldNote(std::string_view text) {
  for (const FieldNote note :
       {FieldNote::kNone, FieldNote::kNoTrustedEstimate, FieldNote::kOutsideRockRange,
        FieldNote::kNearOutsideRockRange}) {
    if (text == FieldNoteText(note)) return note;
  }
  return std::nullopt;
}

// The density field's columns, `fields` holding exactly them (with field_note or without).
bool ParseFieldColumns(const std::string_view* fields, bool withNote, FieldColumns& field) {
  if (!ParseOptionalDouble(fields[0], field.rho) || !ParseOptionalDouble(fields[1], field.rhoSe) ||
      !ParseInt32(fields[2], field.n) || !ParseOptionalDouble(fields[3], field.bouguerReference) ||
      !ParseOptionalDouble(fields[4], field.bouguerField)) {
    return false;
  }
  const bool has = field.rho.has_value();
  if (withNote) {
    const std::optional<FieldNote> note = ParseFieldNote(fields[5]);
    if (!note) return false;
    field.note = *note;
  } else {
    field.note = has ? FieldNote::kNone : FieldNote::kNoTrustedEstimate;
  }
  // An empty value has a note saying why: no estimate within the radius (n 0), or a value outside
  // the rock range (n above 0). A value has none, or says that it is the reference for the
  // estimates outside the rock range within the radius (n above 0).
  const bool noteFits =
      has ? field.note == FieldNote::kNone || field.note == FieldNote::kNearOutsideRockRange
          : (field.note == FieldNote::kNoTrustedEstimate) == (field.n == 0) &&
                field.note != FieldNote::kNone && field.note != FieldNote::kNearOutsideRockRange;
  return field.rhoSe.has_value() == has && (has || !field.bouguerField) && noteFits &&
         (!has || field.n > 0) && field.n >= 0 && !(field.rhoSe && *field.rhoSe < 0);
}

bool ParseCsvLine(std::string_view line, const CsvLayout& layout, ResultRecord& record) {
  CsvFields all;
  if (!SplitCsvLine(line, layout.Count(), all)) return false;
  // The station's name is not kept: the fields from x on follow the layout without it.
  std::array<std::string_view, kMaxCsvColumns> fields;
  fields[0] = all[0];
  for (std::size_t i = 1; i < layout.Count() - (layout.station ? 1 : 0); ++i) {
    fields[i] = all[i + (layout.station ? 1 : 0)];
  }
  record.field.reset();
  if (layout.field) {
    FieldColumns field;
    if (!ParseFieldColumns(&fields[kResultCsvColumns.size()], layout.fieldNote, field)) {
      return false;
    }
    record.field = field;
  }
  PointRecord& p = record.point;
  DiskRingResult& r = record.result;
  double* const own[] = {&p.point, &p.x, &p.y, &p.nte, &p.faa, &p.pom};
  for (std::size_t i = 0; i < std::size(own); ++i) {
    if (!ParseDouble(fields[i], *own[i])) return false;
  }
  if (!ParseInt32(fields[13], r.n) || !ParseInt32(fields[14], r.N)) return false;
  if (fields[15] != "0" && fields[15] != "1") return false;
  record.passed = fields[15] == "1";
  r.passed = record.passed;
  r.undefined = false;
  if (layout.status) {
    // The status says what passed says, and whether a point that did not pass was undefined.
    const std::string_view status = fields[17];
    if (status == kStatusUndefined) {
      r.undefined = true;
    } else if (status != (record.passed ? kStatusOk : kStatusBelowMinimum)) {
      return false;
    }
    if (r.undefined && record.passed) return false;
  }
  double* const estimate[] = {&r.p_nte, &r.p_faa, &r.p_pom, &r.P_nte, &r.P_faa, &r.P_pom, &r.d};
  for (std::size_t i = 0; i < std::size(estimate); ++i) {
    const std::string_view field = fields[6 + i];
    if (field.empty() && !record.passed) {
      *estimate[i] = 0;
    } else if (!ParseDouble(field, *estimate[i])) {
      return false;
    }
  }
  record.se_d.reset();
  if (!fields[16].empty()) {
    double se = 0;
    if (!ParseDouble(fields[16], se) || se < 0) return false;
    record.se_d = se;
  }
  return true;
}

}  // namespace

ResultTable ReadResultText(const std::string& text, const std::string& path) {
  ResultTable table;
  enum class Kind { Unknown, FixedWidth, Csv } kind = Kind::Unknown;
  CsvLayout layout;
  ResultRecord record;
  // The records grow as lines parse: a count of the line ends made beforehand would ask for memory
  // that a file of empty lines after its header never needs before its first bad line.
  table.truncated = ForEachCompleteLine(text, [&](std::string_view line, std::size_t number) {
    if (kind == Kind::Unknown) {
      // A UTF-8 byte-order mark, which a spreadsheet may put before a CSV's header.
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (IsFixedWidthHeader(line)) {
        kind = Kind::FixedWidth;
      } else if (const std::optional<CsvLayout> csv = CsvHeaderLayout(line)) {
        kind = Kind::Csv;
        layout = *csv;
        table.hasSe = true;
        table.hasField = csv->field;
      } else {
        ThrowBadLine(path, number);
      }
      return;
    }
    const bool ok =
        kind == Kind::Csv ? ParseCsvLine(line, layout, record) : ParseFixedWidthLine(line, record);
    if (!ok) ThrowBadLine(path, number);
    table.records.push_back(record);
  });
  // An empty file, or one cut inside its first line, is no result file at all.
  if (kind == Kind::Unknown) ThrowBadLine(path, 1);
  return table;
}

ResultTable ReadResultFile(const std::string& path) {
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw ResultFileReadError("Error by opening file " + path + ": " + std::strerror(errno));
  }
  // The whole file at once: a run's file of 300,000 points is some 50 MB.
  std::string text;
  if (std::fseek(file.Get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.Get());
    if (size > 0) text.reserve(static_cast<std::size_t>(size));
    std::rewind(file.Get());
  }
  char buffer[1 << 16];
  while (true) {
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.Get());
    text.append(buffer, got);
    if (got == sizeof buffer) continue;
    if (std::ferror(file.Get()) != 0) {
      const int error = errno != 0 ? errno : EIO;
      throw ResultFileReadError("Error by reading file " + path + ": " + std::strerror(error));
    }
    break;
  }
  return ReadResultText(text, path);
}
