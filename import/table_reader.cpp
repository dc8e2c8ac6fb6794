#include "import/table_reader.h"

#include <array>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Reads the rows of a table one by one, counting lines as it goes.
class RowScanner {
 public:
  RowScanner(std::string_view text, TableDelimiter delimiter)
      : text_(text), delimiter_(delimiter) {}

  // Reads the next row that is not blank into `row`; false at the end of the text.
  bool Next(TableRow& row) {
    while (pos_ < text_.size()) {
      row.line = line_;
      row.fields.clear();
      ReadRecord(row.fields);
      const bool blank = row.fields.empty() ||
                         (row.fields.size() == 1 && row.fields[0].empty() && !lastFieldQuoted_);
      if (!blank) return true;
    }
    return false;
  }

 private:
  char DelimiterChar() const {
    switch (delimiter_) {
      case TableDelimiter::kComma:
        return ',';
      case TableDelimiter::kSemicolon:
        return ';';
      case TableDelimiter::kTab:
        return '\t';
      case TableDelimiter::kWhitespace:
        break;
    }
    return '\0';
  }

  // Spaces and tabs, but not the delimiter itself.
  bool IsBlank(char c) const {
    return c == ' ' || (c == '\t' && delimiter_ != TableDelimiter::kTab);
  }

  bool IsFieldEnd(char c) const {
    if (c == '\n' || c == '\r') return true;
    return delimiter_ == TableDelimiter::kWhitespace ? IsBlank(c) : c == DelimiterChar();
  }

  // Consumes a line end at pos_ (LF, CR LF or a lone CR) and counts it; false when none is there.
  bool ConsumeLineEnd() {
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '\n') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  // A quoted field from its opening quote at pos_ on; line ends inside it are part of it.
  void ReadQuoted(std::string& field) {
    const std::size_t startLine = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        throw TableError("line " + std::to_string(startLine) +
                         ": a quoted field is not closed before the end of the table");
      }
      const char c = text_[pos_];
      if (c == '"') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field.push_back('"');
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      field.push_back(c);
      if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
        ++line_;
      }
      ++pos_;
    }
  }

  void ReadRecord(std::vector<std::string>& fields) {
    lastFieldQuoted_ = false;
    SkipBlanks();
    for (;;) {
      std::string field;
      lastFieldQuoted_ = pos_ < text_.size() && text_[pos_] == '"';
      if (lastFieldQuoted_) ReadQuoted(field);
      // Unquoted text, or stray text after a closing quote, up to the field's end.
      while (pos_ < text_.size() && !IsFieldEnd(text_[pos_])) field.push_back(text_[pos_++]);
      if (delimiter_ != TableDelimiter::kWhitespace) {
        while (!field.empty() && !lastFieldQuoted_ && IsBlank(field.back())) field.pop_back();
      }
      if (!field.empty() || lastFieldQuoted_ || delimiter_ != TableDelimiter::kWhitespace) {
        fields.push_back(std::move(field));
      }
      if (delimiter_ == TableDelimiter::kWhitespace) {
        SkipBlanks();
      } else if (pos_ < text_.size() && text_[pos_] == DelimiterChar()) {
        ++pos_;
        SkipBlanks();
        continue;
      }
      if (pos_ >= text_.size() || ConsumeLineEnd()) return;
    }
  }

  std::string_view text_;
  TableDelimiter delimiter_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  bool lastFieldQuoted_ = false;
};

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
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
      if (c == kCandidates[i].first) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return counts[best] > 0 ? kCandidates[best].second : TableDelimiter::kWhitespace;
}

Table ReadTable(std::string_view text) {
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
      rest.remove_prefix(end + (rest.substr(end).starts_with("\r\n") ? 2 : 1));
    }
  }
  if (headerLine.empty()) throw TableError("the table has no header row");

  Table table;
  table.delimiter = DetectDelimiter(headerLine);
  RowScanner scanner(text, table.delimiter);
  TableRow row;
  if (!scanner.Next(row)) throw TableError("the table has no header row");
  table.header = std::move(row.fields);
  while (scanner.Next(row)) table.rows.push_back(std::move(row));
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
