#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "points/point_record.h"

// Commas (unless `decimalSeparator` is the comma), semicolons and tabs become spaces; blanks and
// control characters (U+0000 to U+0020) go from both ends; runs of spaces shrink to one.
std::string NormalizePointLine(std::string_view line, char decimalSeparator);

// Splits a normalised line at single spaces. A field that starts with a double quote runs to the
// next lone double quote ("" inside stands for one) and loses its quotes; text right after a
// closing quote begins a new field. The scan stops at the first NUL character.
std::vector<std::string> SplitPointFields(std::string_view normalizedLine);

// Why a line is not a point, as the parse found it.
struct PointLineFault {
  enum class Kind {
    kNone,              // the line is a point
    kTooFewFields,      // fewer than six fields, whichever columns are chosen
    kNoColumnChosen,    // `quantity` has no column
    kColumnBeyondLine,  // the column of `quantity` lies beyond the line's `fieldCount` fields
    kNotANumber,        // the field `text` of `quantity` does not convert
  };
  Kind kind = Kind::kNone;
  int quantity = 0;            // 0 to 5: x, y, point, nte, faa, pom
  int column = 0;              // the column of `quantity`
  std::size_t fieldCount = 0;  // the line's fields, counted up to six or the chosen column
  std::string text;            // the field that is not a number
};

// The parse of ParsePointLine, telling why a line is unusable. A line of fewer than six fields
// is that, whatever else is wrong with it; otherwise the fault is the first the scan meets, in
// the order of the fields.
PointLineFault ParsePointLineOrFault(std::string_view rawLine, char decimalSeparator,
                                     const Columns& columns, PointRecord& record);

// Returns false when the line has fewer than six fields, a chosen column lies outside it,
// or a chosen field is not a number; `record` is then left unspecified.
inline bool ParsePointLine(std::string_view rawLine, char decimalSeparator, const Columns& columns,
                           PointRecord& record) {
  return ParsePointLineOrFault(rawLine, decimalSeparator, columns, record).kind ==
         PointLineFault::Kind::kNone;
}

// True for a heading: a line of at least six fields none of whose chosen fields is a number, such
// as "x y point nte faa pom". It is no point line either; a report of the unusable lines names it
// apart from them.
bool IsHeadingLine(std::string_view rawLine, char decimalSeparator, const Columns& columns);

// True when none of the chosen fields that the line has is a number: a heading, a comment or a
// blank line, whatever its count of fields, such as "# survey of the quarry" or "".
bool HoldsNoChosenNumber(std::string_view rawLine, char decimalSeparator, const Columns& columns);

// The fault as a user reads it, e.g. "point 'GS0117' is not a number", "only 3 fields, six are
// needed", "no column H for pom in 7 fields".
std::string DescribePointLineFault(const PointLineFault& fault);
