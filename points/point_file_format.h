#pragma once

#include <string>
#include <string_view>

#include "points/point_record.h"

// The point file as tovrel-density-import writes it for the run: a heading line, then one line per
// point with x, y, point, nte, faa and pom in the columns A to F, blank-separated, '.' as the
// decimal mark, each number the shortest text that reads back to the same double, LF line ends.
// The example surveys (examples/survey_generator.h) share the heading and the columns. The point
// file's reader (points/point_line.h) takes the heading for what it is, a line of six fields none
// of which is a number, and reads the lines with kPointFileColumns under the separator '.'.

inline constexpr std::string_view kPointFileHeading = "x y point nte faa pom";
inline constexpr Columns kPointFileColumns = {0, 1, 2, 3, 4, 5};

// Appends kPointFileHeading and its LF.
void AppendPointFileHeading(std::string& text);

// Appends the line of `record`, LF included.
void AppendPointFileLine(std::string& text, const PointRecord& record);
