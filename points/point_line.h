#pragma once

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

// Returns false when the line has fewer than six fields, a chosen column lies outside it,
// or a chosen field is not a number; `record` is then left unspecified.
bool ParsePointLine(std::string_view rawLine, char decimalSeparator, const Columns& columns,
                    PointRecord& record);
