#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "options/option_table.h"

// Checks that `help` (a program's --help) describes each option of `table` once, and no option
// that the table lacks (--help and --version aside), and that `usage` names each of them.
inline void ExpectHelpFromTable(const OptionTable& table, const std::string& help,
                                const std::string& usage) {
  std::vector<std::string> expected = {"--help", "--version"};
  for (const Option& row : table) {
    expected.push_back(row.name);
    EXPECT_NE(usage.find("[" + row.name), std::string::npos) << row.name;
  }
  // The names that start an entry: an indented line whose first word is an option.
  std::vector<std::string> listed;
  for (std::size_t start = 0; start < help.size();) {
    std::size_t end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(start, end - start);
    if (line.rfind("  -", 0) == 0) listed.push_back(line.substr(2, line.find(' ', 2) - 2));
    start = end + 1;
  }
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
}
