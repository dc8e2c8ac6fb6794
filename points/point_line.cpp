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

// A field as a message shows it: a long one cut after 40 bytes (at a character's start) with
// "..." after it.
std::string Shortened(const std::string& field) {
  constexpr std::size_t kShown = 40;
  if (field.size() <= kShown) return field;
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
  return field.substr(0, cut) + "...";
}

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

PointLineFault ParsePointLineOrFault(std::string_view rawLine, char decimalSeparator,
                                     const Columns& columns, PointRecord& record) {
  using Kind = PointLineFault::Kind;
  PointLineFault fault;
  // Every column must lie within a line of at least six fields; more need not be scanned.
  std::size_t fieldsNeeded = kFieldsNeeded;
  int widest = -1;  // the quantity of the column furthest right beyond the sixth
  for (std::size_t quantity = 0; quantity < columns.size(); ++quantity) {
    const int column = columns[quantity];
    if (column < 0 && fault.kind == Kind::kNone) {
      fault.kind = Kind::kNoColumnChosen;
      fault.quantity = static_cast<int>(quantity);
      fault.column = column;
    }
    if (column >= 0 && static_cast<std::size_t>(column) + 1 > fieldsNeeded) {
      fieldsNeeded = static_cast<std::size_t>(column) + 1;
      widest = static_cast<int>(quantity);
    }
  }
  if (fault.kind != Kind::kNone) return fault;

  char stackBuffer[kStackLineLength];
  std::string heapBuffer;
  char* buffer = stackBuffer;
  if (rawLine.size() > sizeof stackBuffer) {
    heapBuffer.resize(rawLine.size());
    buffer = heapBuffer.data();
  }
  const std::string_view line(buffer, NormalizeInto(rawLine, decimalSeparator, buffer));

  // The chosen fields are converted as the scan meets them; the record stays unspecified when
  // the line turns out unusable. After a failed conversion the scan only counts on to six, as
  // a line of fewer fields is unusable for that reason first.
  double* const targets[] = {&record.x,   &record.y,   &record.point,
                             &record.nte, &record.faa, &record.pom};
  std::size_t fieldCount = 0;
  ScanFields(line, [&](const FieldView& field) {
    if (fault.kind == Kind::kNone) {
      for (std::size_t quantity = 0; quantity < columns.size(); ++quantity) {
        if (static_cast<std::size_t>(columns[quantity]) != fieldCount) continue;
        const std::optional<double> value =
            field.hasDoubledQuotes ? ParseLocaleNumber(Unquote(field), decimalSeparator)
                                   : ParseLocaleNumber(field.text, decimalSeparator);
        if (!value) {
          fault.kind = Kind::kNotANumber;
          fault.quantity = static_cast<int>(quantity);
          fault.column = columns[quantity];
          fault.text = field.hasDoubledQuotes ? Unquote(field) : std::string(field.text);
          break;
        }
        *targets[quantity] = *value;
      }
    }
    ++fieldCount;
    return fieldCount < (fault.kind == Kind::kNone ? fieldsNeeded : kFieldsNeeded);
  });
  fault.fieldCount = fieldCount;
  if (fieldCount < kFieldsNeeded) {
    fault.kind = Kind::kTooFewFields;
  } else if (fault.kind == Kind::kNone && fieldCount < fieldsNeeded) {
    fault.kind = Kind::kColumnBeyondLine;
    fault.quantity = widest;
    fault.column = columns[static_cast<std::size_t>(widest)];
  }
  return fault;
}

bool IsHeadingLine(std::string_view rawLine, char decimalSeparator, const Columns& columns) {
  const std::vector<std::string> fields =
      SplitPointFields(NormalizePointLine(rawLine, decimalSeparator));
  if (fields.size() < kFieldsNeeded) return false;
  for (const int column : columns) {
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) return false;
    if (ParseLocaleNumber(fields[static_cast<std::size_t>(column)], decimalSeparator)) return false;
  }
  return true;
}

bool HoldsNoChosenNumber(std::string_view rawLine, char decimalSeparator, const Columns& columns) {
  const std::vector<std::string> fields =
      SplitPointFields(NormalizePointLine(rawLine, decimalSeparator));
  for (const int column : columns) {
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) continue;
    if (ParseLocaleNumber(fields[static_cast<std::size_t>(column)], decimalSeparator)) return false;
  }
  return true;
}

std::string DescribePointLineFault(const PointLineFault& fault) {
  static const char* const kQuantities[] = {"x", "y", "point", "nte", "faa", "pom"};
  using Kind = PointLineFault::Kind;
  const std::string quantity = kQuantities[fault.quantity];
  switch (fault.kind) {
    case Kind::kNone:
      return "a point";
    case Kind::kTooFewFields:
      return fault.fieldCount == 0
                 ? std::string("no fields")
                 : (fault.fieldCount == 1
                        ? "only 1 field"
                        : "only " + std::to_string(fault.fieldCount) + " fields") +
                       ", six are needed";
    case Kind::kNoColumnChosen:
      return "no column chosen for " + quantity;
    case Kind::kColumnBeyondLine:
      return "no column " + std::string(1, static_cast<char>('A' + fault.column)) + " for " +
             quantity + " in " + std::to_string(fault.fieldCount) + " fields";
    case Kind::kNotANumber:
      return quantity + " '" + Shortened(fault.text) + "' is not a number";
  }
  return {};
}
