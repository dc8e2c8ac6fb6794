// The reading of station tables from elsewhere: the encoding, the table reader, the CSV records
// under it and the strict number. A table's bytes decode to valid UTF-8 or end with TableError,
// and valid UTF-8 decodes to itself without a note; a table either reads or ends with TableError; a strict number is one that the
// point file's rule reads to the same value and that holds a digit in its mantissa; every record
// that reads well-formed reads back, field for field, from what the CSV writer makes of it, both
// from a text of records and as a line of its own.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "import/table_encoding.h"
#include "import/table_reader.h"
#include "points/parse_locale_number.h"
#include "tables/csv.h"
#include "tables/strict_number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CheckStrictNumber(std::string_view text, char separator) {
  const std::optional<double> strict = ParseStrictNumber(text, separator);
  if (!strict) return;
  const std::optional<double> lenient = ParseLocaleNumber(text, separator);
  FUZZ_CHECK(lenient &&
             std::bit_cast<std::uint64_t>(*lenient) == std::bit_cast<std::uint64_t>(*strict));
  // A digit before any exponent mark, none of the point file's blanks, and nothing after an
  // exponent mark but an optional sign and digits.
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, mark);
  bool digit = false;
  for (const char c : mantissa) digit = digit || IsDigit(c);
  FUZZ_CHECK(digit);
  FUZZ_CHECK(text.find(' ') == std::string_view::npos);
  if (mark != std::string_view::npos) {
    std::string_view exponent = text.substr(mark + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    FUZZ_CHECK(!exponent.empty());
    for (const char c : exponent) FUZZ_CHECK(IsDigit(c));
  }
  const std::optional<std::int64_t> integer = ParseStrictInteger(text);
  if (integer) FUZZ_CHECK(static_cast<double>(*integer) == *strict);
}

void CheckDecoding(std::string_view bytes) {
  try {
    const DecodedTable decoded = DecodeTableBytes(std::string(bytes), "");
    FUZZ_CHECK(FirstInvalidUtf8(decoded.text) == std::string_view::npos);
    if (FirstInvalidUtf8(bytes) == std::string_view::npos) {
      FUZZ_CHECK(decoded.text == bytes && decoded.note.empty());
    }
  } catch (const TableError&) {
  }
}

// A field's number is the strict number of the field without its blanks; a placeholder of that
// text stands for the field, and so does one of its value written otherwise.
void CheckFieldNumber(std::string_view field, char separator) {
  const std::string_view bare = WithoutBlanks(field);
  FUZZ_CHECK(bare.empty() || (bare.front() != ' ' && bare.front() != '\t' && bare.back() != ' ' &&
                              bare.back() != '\t'));
  const std::optional<double> value = ParseFieldNumber(field, separator);
  const std::optional<double> strict = ParseStrictNumber(bare, separator);
  FUZZ_CHECK(value.has_value() == strict.has_value());
  if (bare.empty()) return;
  const MissingValues itself({std::string(bare)}, separator);
  FUZZ_CHECK(itself.Match(field) != nullptr);
  if (value && separator == '.') {
    const MissingValues scientific({std::to_string(*value) + "e0"}, separator);
    // std::to_string rounds to six decimals: only a value it writes exactly must match.
    if (ParseStrictNumber(std::to_string(*value), '.') == *value) {
      FUZZ_CHECK(scientific.Match(field) != nullptr);
    }
  }
}

void CheckRoundTrip(const std::vector<std::string>& fields) {
  // One empty field alone is a blank line to any CSV reader.
  if (fields.size() == 1 && fields[0].empty()) return;
  // After a first record, so that a field beginning with the bytes of a byte order mark is read
  // as the field it is.
  std::string text = "h\r\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    text += CsvField(fields[i], ',');
  }
  text += "\r\n";
  CsvReader reader(text, ',', false);
  CsvRecord record;
  FUZZ_CHECK(reader.Next(record) && record.fields == std::vector<std::string>{"h"});
  FUZZ_CHECK(reader.Next(record));
  FUZZ_CHECK(record.malformed.empty());
  FUZZ_CHECK(record.fields == fields);
  FUZZ_CHECK(!reader.Next(record));

  // The same record as a line of its own, as the result reader takes the lines of a CSV.
  const std::string_view line = std::string_view(text).substr(3, text.size() - 5);
  std::vector<std::string> again{"left over"};
  FUZZ_CHECK(ReadCsvLine(line, ',', again));
  FUZZ_CHECK(again == fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = input.Byte() == ',' ? ',' : '.';
  const std::string_view text = input.Rest();
  CheckDecoding(text);
  Table table;
  try {
    table = ReadTable(text);
  } catch (const TableError&) {
    return 0;
  }
  FUZZ_CHECK(!table.header.empty());
  std::size_t lastLine = 0;
  for (const TableRow& row : table.rows) {
    FUZZ_CHECK(row.line > lastLine);
    lastLine = row.line;
    for (const std::string& field : row.fields) {
      CheckStrictNumber(field, separator);
      CheckFieldNumber(field, separator);
    }
    // A row is a row: none of another count than the header's is taken as well-formed.
    if (row.malformed.empty()) {
      FUZZ_CHECK(row.fields.size() == table.header.size());
      CheckRoundTrip(row.fields);
    }
  }
  return 0;
}
