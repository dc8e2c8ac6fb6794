#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// CSV after RFC 4180, read and written in one place for every table the programs read or write.

// A field as RFC 4180 writes it: quoted, with each quote doubled, when it holds `delimiter`, a
// double quote, CR or LF; as it is otherwise.
std::string CsvField(std::string_view text, char delimiter = ',');

// A text that cannot be read as records at all: a quoted field that is never closed.
class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The delimiter that stands for runs of blanks (spaces and tabs) between fields.
inline constexpr char kCsvBlanks = ' ';

struct CsvRecord {
  std::size_t line = 0;  // the 1-based line of the text where the record begins
  std::vector<std::string> fields;
  // Empty for a well-formed record; otherwise why it is not one, e.g. "text after the closing
  // quote of field 2". The fields are then as far as they could be read, and not to be used.
  std::string malformed;
};

// Reads the records of a text one at a time. A UTF-8 byte order mark at the start is dropped.
// A record ends at LF, CR LF or a lone CR outside quotes, or at the end of the text; blank lines
// (nothing, or only blanks when fields are trimmed) are no records. A field that begins with a
// double quote runs to the closing quote and may hold delimiters, line ends and "" for one quote;
// only the delimiter, a line end or the end of the text may follow the closing quote. A double
// quote inside an unquoted field makes the record malformed, as does text after a closing quote.
//
// `delimiter` is ',', ';' or '\t', or kCsvBlanks for fields separated by runs of blanks (blanks
// at the start and end of the line separate nothing). With `trimBlanks`, spaces and tabs (other
// than the delimiter) around a field are not part of it, and may stand around a quoted one;
// without it every byte between delimiters belongs to the field, as RFC 4180 has it.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter, bool trimBlanks)
      : CsvReader(text, delimiter, trimBlanks, true) {}

  // Reads the next record into `record`; false at the end of the text. Throws CsvError
  // "line N: a quoted field is not closed" (N the line where the field begins).
  bool Next(CsvRecord& record);

 private:
  friend bool ReadCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields);
  CsvReader(std::string_view text, char delimiter, bool trimBlanks, bool dropByteOrderMark);

  bool IsBlank(char c) const;
  bool AtLineEnd() const;
  void ConsumeLineEnd();
  void SkipBlanks();
  void ReadQuoted(std::string& field);
  void ReadRecord(CsvRecord& record, bool& blank);

  std::string_view text_;
  char delimiter_;
  bool trimBlanks_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  bool endedByLineEnd_ = false;  // whether the last record read ended at a line end
  // The bytes that end an unquoted field: the line ends and the delimiter (spaces and tabs for
  // kCsvBlanks). A table, so that the scan of a field costs a lookup per byte.
  std::array<bool, 256> endsField_{};
};

// Reads `line`, one record that a reader of lines has already cut out (its line end gone), into
// `fields`, as CsvReader reads a record without trimming blanks; a byte order mark is not dropped
// here, it is the text of the first field. Returns false unless the line is exactly one
// well-formed record: not for a blank line, a malformed record, a quote not closed on the line, or
// a CR or LF outside quotes (`fields` is then unspecified). The strings of `fields` are reused.
bool ReadCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields);
