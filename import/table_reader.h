#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A station table as text: a header row of column names, then one row per station.

// How the fields of a row are separated, as the header line shows it.
enum class TableDelimiter { kComma, kSemicolon, kTab, kWhitespace };

struct TableRow {
  std::size_t line = 0;  // the 1-based line of the file where the row begins
  std::vector<std::string> fields;
  // Empty for a well-formed row; otherwise why it is not one (tables/csv.h), and the row is not
  // to be used: "text after the closing quote of field 2".
  std::string malformed;
};

struct Table {
  TableDelimiter delimiter = TableDelimiter::kComma;
  std::vector<std::string> header;  // the column names, without blanks around them
  std::vector<TableRow> rows;       // blank lines are not rows
};

// A table that cannot be read at all: no header row, a malformed one, or a quoted field that
// never closes.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The delimiter of a header line: the comma, semicolon or tab that occurs most often outside
// double quotes (on a tie the first of these three), or blanks when none occurs.
TableDelimiter DetectDelimiter(std::string_view headerLine);

// Reads a whole table as tables/csv.h reads CSV: a UTF-8 byte order mark at the start is dropped,
// records end at LF, CR LF or a lone CR, blank lines are no rows; a field that begins with a
// double quote runs to the closing quote, may hold delimiters and line ends, and "" inside stands
// for one quote; spaces and tabs around a field are not part of it. With blanks, a run of spaces
// and tabs separates fields, and a field may be quoted in the same way. A row with text after a
// closing quote, a quote inside an unquoted field, or more or fewer fields than the header is
// kept with its `malformed` reason ("7 fields where the header has 6"). Throws
// TableError: no header row, a malformed header row, or a quoted field that is never closed.
// `delimiter`, when given, is taken in place of the one the header line shows.
Table ReadTable(std::string_view text, std::optional<TableDelimiter> delimiter = std::nullopt);

// "comma", "semicolon", "tab" or "blank", as --separator names a delimiter; nothing for another
// text.
std::optional<TableDelimiter> DelimiterNamed(std::string_view name);

// "comma-separated", "semicolon-separated", "tab-separated" or "blank-separated".
const char* DelimiterName(TableDelimiter delimiter);
