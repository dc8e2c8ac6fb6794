#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/program_names.h"
#include "options/option_table.h"
#include "options/program_command_line.h"

// The command line of tovrel-density-import. A column is named by its header (any case) or by
// its 1-based number; an empty text means the option was not given.

// What to do with stations that share x and y.
enum class RepeatedStations {
  kKeep,  // every reading stays a point of its own; the report lists them
  kMean,  // the readings of each group become one point, their mean
};

// What a DEM cell below sea level holds.
enum class BelowSeaLevel {
  kWater,  // sea water: a deficit of rock in nte, its own attraction in pom
  kRock,   // dry ground below sea level: a deficit of rock in nte only
};

struct ImportOptions {
  std::string table;
  std::string pointFile;
  std::string x, y;      // projected coordinates, metres
  std::string lon, lat;  // geographic coordinates, degrees
  std::string crsFrom;   // the CRS of the coordinate columns; EPSG:4326 when not given
  std::string crsTo;     // the CRS of the point file: a CRS name, or "utm"
  std::string height;    // metres above sea level
  std::string gravity;   // observed gravity, mGal
  std::string faa;       // free-air anomaly, mGal
  std::string nte;       // terrain effect of unit density, mGal per g/cm³
  std::string pom;       // mGal
  std::string station;   // names of the stations, any text
  std::string point;     // integer point numbers
  std::string stationsOut;
  std::string encoding;  // of the table: "utf-8" or "windows-1252" (table_encoding.h); empty: told
                         // from its bytes
  char decimalSeparator = '.';  // of the table's numbers: '.' or ','
  std::string separator;  // of the table's fields: comma, semicolon, tab or blank; empty to detect
  std::vector<std::string> missing;  // texts that stand for a missing value, besides the empty one
  bool keepImplausible = false;
  RepeatedStations repeats = RepeatedStations::kKeep;
  // The terrain effect from a DEM (terrain/): with `dem`, nte is the attraction of the
  // topography of unit density within terrainRadiusM, not the slab.
  std::string dem;
  std::string demCrs;  // the DEM's CRS when its file has none, or instead of the file's
  double terrainRadiusM = 166700;
  BelowSeaLevel belowSeaLevel = BelowSeaLevel::kWater;
  double waterDensity = 1.03;  // g/cm³
};

// The largest --terrain-radius: beyond 1,000 km a flat-topped prism on a sphere is no longer a
// model of the ground.
inline constexpr double kLargestTerrainRadiusM = 1000000;

inline constexpr char kDefaultCrsFrom[] = "EPSG:4326";
inline constexpr char kUtmCrsTo[] = "utm";

// A free-air anomaly is plausible within this many mGal of zero. Earth's free-air anomalies stay
// within a few hundred mGal (the largest, over the highest mountains and the deepest trenches,
// reach about 400 to 500 mGal); one beyond this bound comes from a fault in the table or in how it
// is read.
inline constexpr double kPlausibleFaaMgal = 1000;

// The walk's outcome: to run, to help, to say the version or bad usage.
using ImportAction = WalkedCommandLine::Action;

using ImportCommand = ProgramCommand<ImportOptions>;

// The importer's options, one row each, writing into `options`.
OptionTable ImportOptionTable(ImportOptions& options);

// The importer's command line: its two operands, ImportOptionTable, which options go together
// and the texts of its usage and --help. `options` must outlive it.
ProgramCommandLine ImportCommandLine(ImportOptions& options);

// What the importer prints after a bad command line's problem: its usage line and where --help
// is (ProgramUsageText of ImportCommandLine), for a host that shows the problem alone.
std::string ImportUsageText();

// `arguments` without the program name, walked as WalkProgramCommandLine walks them over
// ImportCommandLine. Checks which options go together; the columns themselves are checked against
// the table's header.
ImportCommand ParseImportCommandLine(const std::vector<std::string_view>& arguments);

// The station map's name when --stations-out is not given: the point file's name with its
// extension (if any) replaced by "_stations.csv".
std::string DefaultStationMapName(std::string_view pointFile);
