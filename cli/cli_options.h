#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gis_options.h"
#include "console/point_file_options.h"
#include "console/program_names.h"
#include "density/run_options.h"
#include "options/option_table.h"
#include "options/program_command_line.h"
#include "points/point_record.h"
#include "results/field_columns.h"

// The command line of tovrel-density-cli, as the run's fields and columns. The texts go to the run
// as given, empty or not: the run's own checks and conversions answer them, as they answer the
// window's fields.
struct CliOptions {
  std::string pointFile;
  std::string resultFile;
  std::string innerRadius = "1000";
  std::string outerRadius = "5000";
  std::string minCount = "5";
  Columns columns{0, 1, 2, 3, 4, 5};     // ABCDEF: x, y, point, nte, faa, pom
  std::optional<char> decimalSeparator;  // the user's locale's when not named
  bool quiet = false;                    // no progress bar
  bool phaseTimes = false;               // the time of each phase of the run on the error stream
  std::string csvFile;                   // the results also as CSV there; empty for none
  DensityEngine engine = DensityEngine::kIndex;
  bool skipUndefined = false;  // --undefined skip: points whose estimate is undefined go on
  std::string stationsFile;    // the station map for the CSV's station column; empty for none
  GisOptions gis;              // --crs, --gpkg, --grid, --grid-spacing
  // The density field's radius and the Bouguer anomaly's reference density as given, checked by
  // CheckFieldSettings (cli/field_settings.h); absent when not given.
  std::optional<std::string> fieldRadius;
  std::optional<std::string> referenceDensity;
  // --density-range: the densities rocks can have, g/cm3; a field value beyond is left empty.
  double rockLow = kRockDensityLow;
  double rockHigh = kRockDensityHigh;
};

// The walk's outcome: to run, to help, to say the version or bad usage.
using CliAction = WalkedCommandLine::Action;

using CliCommand = ProgramCommand<CliOptions>;

// The companion's options, each row writing into `options`, which must outlive the table. The
// command line's walk and the option section of --help both come from it.
OptionTable CliOptionTable(CliOptions& options);

// The companion's command line: its two operands, CliOptionTable, the rules between its options
// and the texts of its usage and --help. `options` must outlive it.
ProgramCommandLine CliCommandLine(CliOptions& options);

// `arguments` without the program name, walked as WalkProgramCommandLine walks them over
// CliCommandLine; the two paths are the operands.
CliCommand ParseCommandLine(const std::vector<std::string_view>& arguments);
