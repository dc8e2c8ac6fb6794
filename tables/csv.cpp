#include "tables/csv.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string CsvField(std::string_view text, char delimiter) {
  const bool needsQuotes = text.find_first_of("\"\r\n") != std::string_view::npos ||
                           text.find(delimiter) != std::string_view::npos;
  if (!needsQuotes) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

CsvReader::CsvReader(std::string_view text, char delimiter, bool trimBlanks, bool dropByteOrderMark)
    : text_(text), delimiter_(delimiter), trimBlanks_(trimBlanks || delimiter == kCsvBlanks) {
  if (dropByteOrderMark && text_.starts_with(kUtf8Bom)) text_.remove_prefix(kUtf8Bom.size());
  endsField_['\n'] = true;
  endsField_['\r'] = true;
  if (delimiter_ == kCsvBlanks) {
    endsField_[' '] = true;
    endsField_['\t'] = true;
  } else {
    endsField_[static_cast<unsigned char>(delimiter_)] = true;
  }
}

bool CsvReader::IsBlank(char c) const {
  if (delimiter_ == kCsvBlanks) return c == ' ' || c == '\t';
  return c == ' ' || (c == '\t' && delimiter_ != '\t');
}

bool CsvReader::AtLineEnd() const {
  return pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r');
}

void CsvReader::ConsumeLineEnd() {
  if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

void CsvReader::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

void CsvReader::ReadQuoted(std::string& field) {
  const std::size_t startLine = line_;
  ++pos_;
  for (;;) {
    if (pos_ >= text_.size()) {
      throw CsvError("line " + std::to_string(startLine) + ": a quoted field is not closed");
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
    // A CR LF inside the field is one line end; a lone CR or LF is one too.
    if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
      ++line_;
    }
    ++pos_;
  }
}

void CsvReader::ReadRecord(CsvRecord& record, bool& blank) {
  const bool byBlanks = delimiter_ == kCsvBlanks;
  blank = true;
  if (trimBlanks_) SkipBlanks();
  // The fields are read into the record's own strings, which keep their buffers from record to
  // record: a reader of many lines then allocates only for a field longer than any before.
  std::size_t used = 0;
  for (std::size_t number = 1;; ++number) {
    if (record.fields.size() == used) record.fields.emplace_back();
    std::string& field = record.fields[used];
    field.clear();
    const bool quoted = pos_ < text_.size() && text_[pos_] == '"';
    if (quoted) {
      blank = false;
      ReadQuoted(field);
      // Between fields of blanks, the blanks after the quote are the delimiter itself.
      if (trimBlanks_ && !byBlanks) SkipBlanks();
    }
    // Unquoted text up to the field's end; after a closing quote, only blanks may come before it.
    const std::size_t textStart = pos_;
    while (pos_ < text_.size() && !endsField_[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    const std::string_view text = text_.substr(textStart, pos_ - textStart);
    if (!text.empty() && record.malformed.empty()) {
      if (quoted) {
        record.malformed = "text after the closing quote of field " + std::to_string(number);
      } else if (text.find('"') != std::string_view::npos) {
        record.malformed = "a double quote inside the unquoted field " + std::to_string(number);
      }
    }
    field.append(text);
    if (!quoted) {
      if (trimBlanks_) {
        while (!field.empty() && IsBlank(field.back())) field.pop_back();
      }
      if (pos_ > textStart) blank = false;
    }
    const bool atDelimiter = pos_ < text_.size() && !byBlanks && text_[pos_] == delimiter_;
    if (atDelimiter) blank = false;
    // With blanks for a delimiter, the blanks at the end of a line end no field.
    if (!byBlanks || quoted || !field.empty()) ++used;
    if (byBlanks) {
      SkipBlanks();
      if (pos_ < text_.size() && !AtLineEnd()) continue;
    } else if (atDelimiter) {
      ++pos_;
      if (trimBlanks_) SkipBlanks();
      continue;
    }
    endedByLineEnd_ = pos_ < text_.size();
    if (endedByLineEnd_) ConsumeLineEnd();
    record.fields.resize(used);
    return;
  }
}

bool CsvReader::Next(CsvRecord& record) {
  while (pos_ < text_.size()) {
    record.line = line_;
    record.malformed.clear();
    bool blank = true;
    ReadRecord(record, blank);
    if (!blank) return true;
  }
  return false;
}

bool ReadCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields) {
  CsvReader reader(line, delimiter, false, false);
  // The caller's strings, with their buffers, take the fields.
  CsvRecord record;
  record.fields.swap(fields);
  bool read = false;
  try {
    read = reader.Next(record) && record.malformed.empty() && !reader.endedByLineEnd_;
  } catch (const CsvError&) {
    read = false;
  }
  record.fields.swap(fields);
  return read;
}
