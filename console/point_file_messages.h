#pragma once

#include <optional>
#include <string>

#include "points/point_file_report.h"

// The line that says how many lines of the point file were not usable and why, e.g.
// "3 lines of the point file were not usable: line 4: x '#' is not a number; line 12: point
// 'GS0117' is not a number; line 40: only 2 fields, six are needed"; nothing when every line was.
std::optional<std::string> UnusableLinesMessage(const PointFileReport& report);

// The message of a run that used no line of `pointFile`: "no usable point line in FILE", with a
// hint when lines would have been points under the other decimal separator.
std::string NoUsableLineMessage(const PointFileReport& report, const std::string& pointFile);

// A point number as the CSV writes it: the shortest text that reads back to it.
std::string PointNumberText(double point);
