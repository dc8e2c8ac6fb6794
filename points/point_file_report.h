#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What pass 1 found in the point file: the usable lines and, for the lines that are not, how many
// and why the first few are not. Line numbers count every line of the file from 1.
struct PointFileReport {
  // The most unusable lines whose reasons are kept.
  static constexpr std::size_t kReasonsKept = 5;

  struct UnusableLine {
    std::int64_t line = 0;
    std::string reason;  // as DescribePointLineFault gives it
  };

  std::int64_t usableLines = 0;
  // Two usable lines at different finite (x, y): the survey has a station spacing.
  bool distinctPositions = false;
  // Headings, not counted among the unusable lines: line 1 when IsHeadingLine takes it, and when a
  // usable line follows, the lines before it that hold no number in a chosen column
  // (HoldsNoChosenNumber) and would be no point under the other separator either.
  std::int64_t headingLines = 0;
  std::int64_t unusableLines = 0;
  std::vector<UnusableLine> firstUnusable;  // at most kReasonsKept, in file order
  // The other of '.' and ',' ('.' for any separator but '.'), and how many of the unusable lines
  // would be points under it.
  char otherSeparator = ',';
  std::int64_t usableUnderOtherSeparator = 0;
};
