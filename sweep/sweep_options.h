#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_names.h"
#include "options/option_table.h"
#include "options/program_command_line.h"
#include "points/point_record.h"

// The command line of tovrel-density-sweep.
struct SweepOptions {
  std::string pointFile;
  std::optional<std::vector<double>> inner;  // --inner; from the station spacing when absent
  std::optional<std::vector<double>> outer;  // --outer; --outer-ratio times inner when absent
  double outerRatio = 5;
  std::int32_t minCount = 5;
  Columns columns{0, 1, 2, 3, 4, 5};
  std::optional<char> decimalSeparator;  // of the point file; the user's locale's when absent
  bool skipUndefined = true;             // --undefined skip, the default
  std::string tableFile;                 // --table; empty for none
  std::string plotFile;                  // --plot; empty for none
  bool quiet = false;
};

using SweepCommand = ProgramCommand<SweepOptions>;

// The sweep's command line: its operand, its option table, the rules between its options and the
// texts of its usage and --help. `options` must outlive it.
ProgramCommandLine SweepCommandLine(SweepOptions& options);

// `arguments` without the program name, walked as WalkProgramCommandLine walks them over
// SweepCommandLine. A radius list
// that is empty, holds a number not above zero or does not ascend, an outer radius not above its
// inner one and a ratio of 1 or less are bad usage, named with the option and its value.
SweepCommand ParseSweepCommandLine(const std::vector<std::string_view>& arguments);
