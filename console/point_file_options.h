#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "points/point_record.h"

// The point file's settings as the command-line programs take them (--columns,
// --decimal-separator), checked alike in each.

// Six letters A to Z (or a to z) for x, y, point, nte, faa and pom; nothing for any other text.
std::optional<Columns> ParseColumnLetters(std::string_view letters);

// What is wrong with the value of --columns, or an empty text when ParseColumnLetters takes it,
// its columns then in `columns`.
std::string ColumnLettersProblem(std::string_view value, Columns& columns);

// What is wrong with the value of --decimal-separator, or an empty text for '.' and ','. The run
// reads the values of its point table back as text with '.' (ReadNeighbour), which only '.' and
// ',' can take: under any other separator every fractional value would fail.
std::string DecimalSeparatorProblem(std::string_view value);
