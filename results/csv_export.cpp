/*
 * Turns survey results into CSV text: a header row, then one row per point. AppendCsvRow builds a
 * row in a stack buffer with std::to_chars and appends it to the caller's string, and WriteCsvRow
 * passes the finished row to the ResultFile in a single write. The header takes its names from
 * CsvHeaderColumns while the values are listed by hand, so both orders must change together, and
 * the station and field choices must be the same for the header and every row.
 */
#include "results/csv_export.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "results/csv_types.h"
#include "results/result_format.h"
#include "tables/csv.h"

namespace {

// The shortest round-trip text of a double takes at most 24 characters
// ("-2.2250738585072014e-308"); 32 leave room, also for a status. The fields, their commas and
// CR LF.
constexpr std::size_t kMaxNumberChars = 32;
// Each column has a slot of 33 bytes, comma included: 24 columns give 24 * 33 + 2 = 794 bytes.
constexpr std::size_t kMaxCsvRowBytes =
    (kResultCsvColumns.size() + kResultCsvFieldColumns.size()) * (kMaxNumberChars + 1) + 2;

// std::to_chars without a format gives the shortest text that converts back to the same value,
// never looks at the locale, and so always writes '.'.
template <typename Number>
char* AppendNumber(char* out, Number value) {
  // The limit is one slot from `out`, not the end of the row, so the row size must count every
  // column.
  const auto [end, error] = std::to_chars(out, out + kMaxNumberChars, value);
  if (error != std::errc()) throw std::logic_error("a number does not fit the CSV row");
  return end;
}

char* AppendOptional(char* out, std::optional<double> value) {
  *out++ = ',';
  return value ? AppendNumber(out, *value) : out;
}

}  // namespace

void WriteCsvHeader(ResultFile& file, bool withStation, bool withField) {
  std::string row;
  for (const std::string& name : CsvHeaderColumns(withStation, withField)) {
    if (!row.empty()) row += ',';
    row += name;
  }
  row += "\r\n";
  file.Write(row.data(), row.size());
}

void AppendCsvRow(std::string& text, const PointRecord& point, const DiskRingResult& result,
                  const std::string* station, const FieldColumns* field) {
  char row[kMaxCsvRowBytes];
  char* out = AppendNumber(row, point.point);
  // A station name has no length limit, so it bypasses the fixed buffer: the point number is
  // flushed first, then `out` returns to the start for the remaining columns.
  if (station != nullptr) {
    text.append(row, static_cast<std::size_t>(out - row));
    text += ',';
    text += CsvField(*station);
    out = row;
  }
  for (const double value : {point.x, point.y, point.nte, point.faa, point.pom}) {
    *out++ = ',';
    out = AppendNumber(out, value);
  }
  const auto computed = [&](double value) {
    return result.passed ? std::optional<double>(value) : std::nullopt;
  };
  for (const double value : {result.p_nte, result.p_faa, result.p_pom, result.P_nte, result.P_faa,
                             result.P_pom, result.d}) {
    out = AppendOptional(out, computed(value));
  }
  for (const std::int32_t count : {result.n, result.N}) {
    *out++ = ',';
    out = AppendNumber(out, count);
  }
  *out++ = ',';
  *out++ = result.passed ? '1' : '0';
  out = AppendOptional(out, result.se_d);
  *out++ = ',';
  // `passed` is tested first, so `undefined` matters only for a point that did not pass.
  const std::string_view status = result.passed      ? kStatusOk
                                  : result.undefined ? kStatusUndefined
                                                     : kStatusBelowMinimum;
  out = std::copy(status.begin(), status.end(), out);
  if (field != nullptr) {
    out = AppendOptional(out, field->rho);
    out = AppendOptional(out, field->rhoSe);
    *out++ = ',';
    out = AppendNumber(out, field->n);
    out = AppendOptional(out, field->bouguerReference);
    out = AppendOptional(out, field->bouguerField);
    *out++ = ',';
    const std::string_view note = FieldNoteText(field->note);
    // The copy is unchecked: a note must fit its 32-character slot, and the longest now takes 30.
    out = std::copy(note.begin(), note.end(), out);
  }
  *out++ = '\r';
  *out++ = '\n';
  text.append(row, static_cast<std::size_t>(out - row));
}

void WriteCsvRow(ResultFile& file, const PointRecord& point, const DiskRingResult& result,
                 const std::string* station, const FieldColumns* field) {
  // Kept per thread so that its capacity is reused from row to row.
  thread_local std::string text;
  text.clear();
  AppendCsvRow(text, point, result, station, field);
  file.Write(text.data(), text.size());
}
