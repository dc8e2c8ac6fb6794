#include "points/point_line.h"

#include <cstddef>
#include <optional>

#include "points/parse_locale_number.h"

namespace {

// Lines up to this length are normalised into a buffer on the stack by ParsePointLine.
constexpr std::size_t kStackLineLength = 512;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Writes the normalised form of `line` to `out`, which has room for line.size() characters, and
// returns its length. The separators become spaces, the ends lose their blanks and control
// characters, and a run of spaces shrinks to one.
std::size_t NormalizeInto(std::string_view line, char decimalSeparator, char* out) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  const auto isSeparator = [decimalSeparator](char c) {
    return c == ';' || c == '\t' || (c == ',' && decimalSeparator != ',');
  };
  // A separator turns into a space, which is trimmed like any other blank.
  while (begin < end && (IsBlankOrControl(line[begin]) || isSeparator(line[begin]))) ++begin;
  while (end > begin && (IsBlankOrControl(line[end - 1]) || isSeparator(line[end - 1]))) --end;

  std::size_t length = 0;
  bool afterSpace = false;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = isSeparator(line[i]) ? ' ' : line[i];
    if (c == ' ') {
      if (afterSpace) continue;
      afterSpace = true;
    } else {
      afterSpace = false;
    }
    out[length++] = c;
  }
  return length;
}

// One field of a normalised line. A quoted field is seen without its quotes; when it held a
// doubled quote, `text` still holds both and the field's value needs Unquote.
struct FieldView {
  std::string_view text;
  bool hasDoubledQuotes = false;
};

std::string Unquote(const FieldView& field) {
  std::string value;
  value.reserve(field.text.size());
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    value.push_back(field.text[i]);
    if (field.text[i] == '"') ++i;  // the second quote of a pair
  }
  return value;
}

// Calls `onField(FieldView)` for each field of a normalised line, in order, until the line ends
// or `onField` returns false.
template <typename OnField>
void ScanFields(std::string_view line, OnField&& onField) {
  // The scan ends at the first NUL character.
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);

  std::size_t pos = 0;
  const std::size_t size = line.size();
  while (pos < size) {
    FieldView field;
    if (line[pos] == '"') {
      const std::size_t begin = pos + 1;
      std::size_t i = begin;
      bool closed = false;
      while (i < size) {
        if (line[i] == '"') {
          if (i + 1 < size && line[i + 1] == '"') {
            field.hasDoubledQuotes = true;
            i += 2;
            continue;
          }
          closed = true;
          break;
        }
        ++i;
      }
      field.text = line.substr(begin, i - begin);
      pos = closed ? i + 1 : size;
    } else {
      const std::size_t space = line.find(' ', pos);
      const std::size_t stop = space == std::string_view::npos ? size : space;
      field.text = line.substr(pos, stop - pos);
      pos = stop;
    }
    if (!onField(field)) return;
    // Text right after a closing quote begins the next field without a space.
    if (pos < size && line[pos] == ' ') ++pos;
  }
}

constexpr std::size_t kFieldsNeeded = 6;

}  // namespace

std::string NormalizePointLine(std::string_view line, char decimalSeparator) {
  std::string normalized(line.size(), '\0');
  normalized.resize(NormalizeInto(line, decimalSeparator, normalized.data()));
  return normalized;
}

std::vector<std::string> SplitPointFields(std::string_view normalizedLine) {
  std::vector<std::string> fields;
  ScanFields(normalizedLine, [&fields](const FieldView& field) {
    fields.push_back(field.hasDoubledQuotes ? Unquote(field) : std::string(field.text));
    return true;
  });
  return fields;
}

bool ParsePointLine(std::string_view rawLine, char decimalSeparator, const Columns& columns,
                    PointRecord& record) {
  // Every column must lie within a line of at least six fields; more need not be scanned.
  std::size_t fieldsNeeded = kFieldsNeeded;
  for (const int column : columns) {
    if (column < 0) return false;
    if (static_cast<std::size_t>(column) + 1 > fieldsNeeded) {
      fieldsNeeded = static_cast<std::size_t>(column) + 1;
    }
  }

  char stackBuffer[kStackLineLength];
  std::string heapBuffer;
  char* buffer = stackBuffer;
  if (rawLine.size() > sizeof stackBuffer) {
    heapBuffer.resize(rawLine.size());
    buffer = heapBuffer.data();
  }
  const std::string_view line(buffer, NormalizeInto(rawLine, decimalSeparator, buffer));

  // The chosen fields are converted as the scan meets them; the record stays unspecified when
  // the line turns out unusable.
  double* const targets[] = {&record.x,   &record.y,   &record.point,
                             &record.nte, &record.faa, &record.pom};
  std::size_t fieldCount = 0;
  bool converted = true;
  ScanFields(line, [&](const FieldView& field) {
    for (std::size_t quantity = 0; quantity < columns.size(); ++quantity) {
      if (static_cast<std::size_t>(columns[quantity]) != fieldCount) continue;
      const std::optional<double> value = field.hasDoubledQuotes
                                              ? ParseLocaleNumber(Unquote(field), decimalSeparator)
                                              : ParseLocaleNumber(field.text, decimalSeparator);
      if (!value) {
        converted = false;
        return false;
      }
      *targets[quantity] = *value;
    }
    ++fieldCount;
    return fieldCount < fieldsNeeded;
  });
  return converted && fieldCount >= fieldsNeeded;
}
