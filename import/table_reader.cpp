/*
 * Turns the text of a table into a header and rows, with the delimiter taken from the caller or
 * counted in the header line. ReadTable finds that line itself, because the CSV reader must be
 * given its delimiter before it reads the first record. The reader then goes over the same text
 * from the start. A bad header or a CsvError ends the read with a TableError, while a bad row is
 * kept with its reason.
 */
#include "import/table_reader.h"

#include <array>

#include "files/interrupt.h"
#include "tables/csv.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char DelimiterChar(TableDelimiter delimiter) {
  switch (delimiter) {
    case TableDelimiter::kComma:
      return ',';
    case TableDelimiter::kSemicolon:
      return ';';
    case TableDelimiter::kTab:
      return '\t';
    case TableDelimiter::kWhitespace:
      break;
  }
  return kCsvBlanks;
}

}  // namespace

TableDelimiter DetectDelimiter(std::string_view headerLine) {
  constexpr std::array<std::pair<char, TableDelimiter>, 3> kCandidates{{
      {',', TableDelimiter::kComma},
      {';', TableDelimiter::kSemicolon},
      {'\t', TableDelimiter::kTab},
  }};
  std::array<std::size_t, 3> counts{};
  bool quoted = false;
  for (const char c : headerLine) {
    // A doubled quote flips the state twice and so changes nothing. In "a,b";c the comma is
    // skipped and the semicolon counts once, which gives kSemicolon.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
      if (c == kCandidates[i].first) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    // Strictly greater, so a tie keeps the earlier candidate: one comma and one semicolon give
    // kComma.
    if (counts[i] > counts[best]) best = i;
  }
  return counts[best] > 0 ? kCandidates[best].second : TableDelimiter::kWhitespace;
}

Table ReadTable(std::string_view text, std::optional<TableDelimiter> delimiter) {
  // Must come before the header scan, or the mark would count as text on an otherwise blank first
  // line.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  // The header is the first line that holds more than blanks.
  std::string_view headerLine;
  {
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t end = rest.find_first_of("\r\n");
      const std::string_view line = rest.substr(0, end);
      if (line.find_first_not_of(" \t") != std::string_view::npos) {
        headerLine = line;
        break;
      }
      if (end == std::string_view::npos) break;
      // CR LF is skipped as one line end, a lone CR or LF as one character.
      rest.remove_prefix(end + (rest.substr(end).starts_with("\r\n") ? 2 : 1));
    }
  }
  if (headerLine.empty()) throw TableError("the table has no header row");

  Table table;
  table.delimiter = delimiter.value_or(DetectDelimiter(headerLine));
  try {
    CsvReader reader(text, DelimiterChar(table.delimiter), true);
    CsvRecord record;
    if (!reader.Next(record)) throw TableError("the table has no header row");
    if (!record.malformed.empty()) {
      throw TableError("line " + std::to_string(record.line) + ": the header row is malformed (" +
                       record.malformed + ")");
    }
    table.header = std::move(record.fields);
    while (reader.Next(record)) {
      // True at 0, 4096, 8192 rows and so on, so a long read can be interrupted without a check at
      // every row.
      if ((table.rows.size() & 0xFFF) == 0) ThrowIfInterrupted();
      // A field too many or too few moves every later value under another column's name: a
      // decimal comma written unquoted in a comma-separated table, say.
      if (record.malformed.empty() && record.fields.size() != table.header.size()) {
        record.malformed = std::to_string(record.fields.size()) + " fields where the header has " +
                           std::to_string(table.header.size());
      }
      // The field count is compared before this, since the move takes the fields out of the
      // record.
      table.rows.push_back({record.line, std::move(record.fields), std::move(record.malformed)});
    }
  } catch (const CsvError& error) {
    throw TableError(error.what());
  }
  return table;
}

const char* DelimiterName(TableDelimiter delimiter) {
  switch (delimiter) {
    case TableDelimiter::kComma:
      return "comma-separated";
    case TableDelimiter::kSemicolon:
      return "semicolon-separated";
    case TableDelimiter::kTab:
      return "tab-separated";
    case TableDelimiter::kWhitespace:
      break;
  }
  return "blank-separated";
}

// The match is exact: "Comma" or an empty name gives nullopt.
std::optional<TableDelimiter> DelimiterNamed(std::string_view name) {
  if (name == "comma") return TableDelimiter::kComma;
  if (name == "semicolon") return TableDelimiter::kSemicolon;
  if (name == "tab") return TableDelimiter::kTab;
  if (name == "blank") return TableDelimiter::kWhitespace;
  return std::nullopt;
}
