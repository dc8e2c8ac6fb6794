#include "import/import_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "crs/crs.h"
#include "files/file_error.h"
#include "files/interrupt.h"
#include "files/read_file.h"
#include "files/replace_file.h"
#include "files/run_files.h"
#include "import/coordinate_transform.h"
#include "import/import_hints.h"
#include "import/import_options.h"
#include "import/point_file_crs.h"
#include "import/station_import.h"
#include "import/table_encoding.h"
#include "import/table_reader.h"
#include "import/terrain_import.h"
#include "points/station_spacing.h"

namespace {

// How many reasons for rows left out, groups of stations that share x and y, and lines of one
// such group the report shows.
constexpr std::size_t kShownReasons = 5;
constexpr std::size_t kShownGroups = 5;
constexpr std::size_t kShownLinesOfAGroup = 10;
// More implausible rows than one in this many is reported as a fault of the whole table.
constexpr std::size_t kImplausibleShareOfTable = 100;

int BadUsage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", kImportProgramName,
               problem.c_str(), kImportProgramName);
  return kImportExitBadUsage;
}

// Ctrl+C was heard: says what was and was not written, and ends with 130.
int Stopped(std::FILE* err, const std::string& what) {
  std::fprintf(err, "%s: stopped: %s\n", kImportProgramName, what.c_str());
  return kImportExitInterrupted;
}

int RunError(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "%s: %s\n", kImportProgramName, problem.c_str());
  return kImportExitError;
}

void Report(std::FILE* err, const std::string& line) {
  std::fprintf(err, "%s: %s\n", kImportProgramName, line.c_str());
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A figure for the report: up to 10 significant digits, no exponent for ordinary coordinates.
std::string Figure(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

void ReportLeftOut(std::FILE* err, const ImportOutcome& outcome) {
  if (outcome.leftOut.empty()) return;
  std::size_t byKind[kLeftOutKinds] = {};
  for (const LeftOutRow& row : outcome.leftOut) ++byKind[static_cast<int>(row.kind)];
  std::string line = "left out " + Plural(outcome.leftOut.size(), "row", "rows") + " (";
  bool first = true;
  for (int kind = 0; kind < kLeftOutKinds; ++kind) {
    if (byKind[kind] == 0) continue;
    line += (first ? "" : ", ") + std::to_string(byKind[kind]) + " " +
            LeftOutKindName(static_cast<LeftOutKind>(kind));
    first = false;
  }
  line += outcome.leftOut.size() > kShownReasons ? "), the first ones:" : "):";
  Report(err, line);
  for (std::size_t i = 0; i < outcome.leftOut.size() && i < kShownReasons; ++i) {
    std::fprintf(err, "  %s\n", outcome.leftOut[i].reason.c_str());
  }
  if (byKind[static_cast<int>(LeftOutKind::kImplausible)] > 0) {
    Report(err, "a free-air anomaly more than " + Figure(kPlausibleFaaMgal) +
                    " mGal from 0 is not one that Earth has; the usual causes are longitude "
                    "and latitude swapped, heights in feet, gravity in another unit than mGal, "
                    "or a placeholder such as -9999 read as a value (see --missing); "
                    "--keep-implausible keeps such rows");
  }
}

std::size_t ImplausibleRows(const ImportOutcome& outcome) {
  return static_cast<std::size_t>(
      std::count_if(outcome.leftOut.begin(), outcome.leftOut.end(),
                    [](const LeftOutRow& row) { return row.kind == LeftOutKind::kImplausible; }));
}

// A few implausible rows are a few bad rows; more than one in a hundred point at a fault of the
// whole table (swapped coordinates, feet, another unit), which the rows that pass share even
// where their anomalies look ordinary: such a table is refused as a whole.
bool TooManyImplausible(const ImportOutcome& outcome) {
  return ImplausibleRows(outcome) * kImplausibleShareOfTable > outcome.rowsRead;
}

int RefuseImplausibleTable(std::FILE* err, const ImportOutcome& outcome) {
  const std::size_t implausible = ImplausibleRows(outcome);
  char share[32];
  std::snprintf(share, sizeof share, "%.1f%%",
                100.0 * static_cast<double>(implausible) / static_cast<double>(outcome.rowsRead));
  return RunError(err, std::to_string(implausible) + " of " +
                           Plural(outcome.rowsRead, "row", "rows") + " (" + share +
                           ") are implausible: so many point at the table read wrongly as a "
                           "whole, and the other rows likely share the fault; nothing written "
                           "(check the columns chosen, or --keep-implausible to write every row)");
}

// The survey's station spacing, a first measure for the radii of the density run.
void ReportStationSpacing(std::FILE* err, const ImportOutcome& outcome) {
  std::vector<double> xs, ys;
  xs.reserve(outcome.points.size());
  ys.reserve(outcome.points.size());
  for (const ImportedPoint& point : outcome.points) {
    xs.push_back(point.x);
    ys.push_back(point.y);
  }
  const std::optional<double> spacing = MedianNearestNeighbourDistance(xs, ys);
  if (!spacing) return;
  char metres[48];
  std::snprintf(metres, sizeof metres, "%.0f", *spacing);
  Report(err, std::string("station spacing ") + metres +
                  " m (the median distance to the nearest station); tovrel-density-sweep tries "
                  "radii from it");
}

std::string LineList(const std::vector<std::size_t>& lines) {
  std::string list;
  for (std::size_t i = 0; i < lines.size() && i < kShownLinesOfAGroup; ++i) {
    list += (i > 0 ? ", " : "") + std::to_string(lines[i]);
  }
  if (lines.size() > kShownLinesOfAGroup) {
    list += " and " + std::to_string(lines.size() - kShownLinesOfAGroup) + " more";
  }
  return list;
}

// Whether `table` has a column that none of the options chose, which --station could name.
bool HasUnchosenColumn(const Table& table, const ImportOptions& options) {
  std::vector<bool> chosen(table.header.size(), false);
  for (const std::string* selector :
       {&options.x, &options.y, &options.lon, &options.lat, &options.height, &options.gravity,
        &options.faa, &options.nte, &options.pom, &options.point}) {
    if (selector->empty()) continue;
    // Every chosen column was found when the rows were read.
    const std::size_t column = FindColumn(table.header, "", *selector);
    if (column < chosen.size()) chosen[column] = true;
  }
  return std::find(chosen.begin(), chosen.end(), false) != chosen.end();
}

// Where the report sends the reader for every group when it shows only the first: the station
// map when there is one; --station when the table has a column it could name; --dem, which writes
// the map also without names, when it goes with the options; nothing when no option would help.
std::string WhereAllGroupsAre(const Table& table, const ImportOptions& options,
                              const std::string& stationMap) {
  if (!stationMap.empty()) {
    return options.repeats == RepeatedStations::kMean
               ? "; the station map gives the readings of each point"
               : "; the station map lists them all (column same_xy_as)";
  }
  if (HasUnchosenColumn(table, options)) return "; --station writes them all to a station map";
  if (!options.height.empty() && options.nte.empty()) {
    return "; --dem, with the terrain effect from a DEM, also writes a station map that lists them "
           "all (column same_xy_as)";
  }
  return {};
}

void ReportRepeats(std::FILE* err, const ImportOutcome& outcome, const Table& table,
                   const ImportOptions& options, const std::string& stationMap) {
  const bool averaged = options.repeats == RepeatedStations::kMean;
  if (outcome.repeats.empty()) return;
  const std::size_t groups = outcome.repeats.size();
  if (averaged) {
    Report(err, "averaged " + Plural(outcome.sharedXy + groups, "reading", "readings") + " of " +
                    Plural(groups, "group", "groups") +
                    " of stations that share x and y into one point each (--repeats mean)");
  } else {
    Report(err, Plural(outcome.sharedXy, "station shares", "stations share") +
                    " x and y with an earlier station (" + Plural(groups, "group", "groups") +
                    "); the density run keeps only the first of each (x, y) in the disks and "
                    "rings (each still gets its result line); --repeats mean averages each group "
                    "into one point");
  }
  Report(err, std::string(groups > kShownGroups ? "the first groups" : "the groups") +
                  ", with the spread of their faa:");
  for (std::size_t i = 0; i < groups && i < kShownGroups; ++i) {
    const RepeatGroup& group = outcome.repeats[i];
    std::fprintf(err, "  lines %s at x %s, y %s: %s mGal\n", LineList(group.lines).c_str(),
                 Figure(group.x).c_str(), Figure(group.y).c_str(),
                 Figure(group.faaSpreadMgal).c_str());
  }
  if (groups > kShownGroups) {
    const auto widest = std::max_element(outcome.repeats.begin(), outcome.repeats.end(),
                                         [](const RepeatGroup& p, const RepeatGroup& q) {
                                           return p.faaSpreadMgal < q.faaSpreadMgal;
                                         });
    Report(err, "and " + std::to_string(groups - kShownGroups) + " more; the largest spread is " +
                    Figure(widest->faaSpreadMgal) + " mGal (lines " + LineList(widest->lines) +
                    ")" + WhereAllGroupsAre(table, options, stationMap));
  }
}

}  // namespace

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err) {
  return RunImport(arguments, out, err, ImportWatch{});
}

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
              const ImportWatch& watch) {
  const auto stopped = [&](int percent) {
    if (watch.progress) watch.progress(percent);
    return watch.stop && watch.stop();
  };
  const auto stop = [&] {
    Report(err, "Stopped: nothing written");
    return kImportExitStopped;
  };
  const ImportCommand command = ParseImportCommandLine(arguments);
  ImportOptions textsOnly;
  if (const std::optional<int> status =
          AnswerCommandLine(ImportCommandLine(textsOnly), command.action, command.problem,
                            TOVREL_VERSION, out, err)) {
    return *status;
  }
  const ImportOptions& options = command.options;
  const std::string stationMap =
      options.station.empty() && options.dem.empty()
          ? std::string()
          : (options.stationsOut.empty() ? DefaultStationMapName(options.pointFile)
                                         : options.stationsOut);

  std::string bytes;
  try {
    bytes = ReadWholeFile(options.table, std::numeric_limits<std::size_t>::max());
  } catch (const FileError& error) {
    return RunError(err, "cannot read " + options.table + ": " + error.Cause());
  }
  if (stopped(10)) return stop();
  // Every output against the table and each other before anything is written; the point file's
  // CRS sidecar is written when a CRS is named.
  RunFiles files;
  files.Input(options.table, "the table");
  files.ReplacedOutput(options.pointFile, "the point file");
  if (!options.crsFrom.empty() || !options.crsTo.empty()) {
    files.ReplacedOutput(CrsSidecarPath(options.pointFile), "the point file's CRS sidecar");
  }
  if (!options.dem.empty()) files.Input(options.dem, "the DEM");
  files.ReplacedOutput(stationMap, "the station map");
  if (const std::optional<std::string> clash = files.FindClash()) return BadUsage(err, *clash);

  constexpr char kNothingWritten[] = "nothing written";
  if (InterruptPending()) return Stopped(err, kNothingWritten);
  Table table;
  std::string encodingNote;
  try {
    DecodedTable decoded = DecodeTableBytes(std::move(bytes), options.encoding);
    encodingNote = std::move(decoded.note);
    table = ReadTable(decoded.text,
                      options.separator.empty() ? std::nullopt : DelimiterNamed(options.separator));
  } catch (const TableError& error) {
    return RunError(err, options.table + ": " + error.what());
  } catch (const Interrupted&) {
    return Stopped(err, kNothingWritten);
  }
  bytes = std::string();
  if (stopped(20)) return stop();

  if (InterruptPending()) return Stopped(err, kNothingWritten);
  ImportOutcome outcome;
  try {
    outcome = ImportStations(table, options);
  } catch (const Interrupted&) {
    return Stopped(err, kNothingWritten);
  } catch (const ImportUsageError& error) {
    return BadUsage(err, error.what());
  } catch (const CrsError& error) {
    return BadUsage(err, error.what());
  }

  if (InterruptPending()) return Stopped(err, kNothingWritten);
  Report(err, "read " + Plural(outcome.rowsRead, "row", "rows") + " of " + options.table + " (" +
                  DelimiterName(table.delimiter) + ")");
  if (!encodingNote.empty()) Report(err, options.table + " is " + encodingNote);
  if (!outcome.chosenUtm.empty()) {
    char centre[64];
    std::snprintf(centre, sizeof centre, "%.4f, %.4f", outcome.centreLon, outcome.centreLat);
    // EPSG:326zz is zone zz north, EPSG:327zz zone zz south.
    const std::string code = outcome.chosenUtm.substr(outcome.chosenUtm.size() - 5);
    const bool south = code.starts_with("327");
    Report(err, "UTM zone " + std::to_string(std::stoi(code.substr(3))) + (south ? "S" : "N") +
                    " (" + outcome.chosenUtm + "), the zone of the survey's centre (" + centre +
                    ")");
  }
  if (!outcome.crsNote.empty()) Report(err, outcome.crsNote);
  ReportLeftOut(err, outcome);
  if (const std::string hint = DecimalCommaHint(outcome, table.delimiter); !hint.empty()) {
    Report(err, hint);
  }
  if (TooManyImplausible(outcome)) return RefuseImplausibleTable(err, outcome);
  if (outcome.points.empty()) {
    return RunError(err, "no usable row in " + options.table + "; nothing written");
  }
  if (!outcome.keptImplausible.empty()) {
    Report(err, "kept " + Plural(outcome.keptImplausible.size(), "row", "rows") +
                    " whose free-air anomaly is more than " + Figure(kPlausibleFaaMgal) +
                    " mGal from 0 (--keep-implausible): lines " +
                    LineList(outcome.keptImplausible));
  }
  ReportRepeats(err, outcome, table, options, stationMap);
  if (stopped(80)) return stop();
  if (!options.dem.empty()) {
    const int terrainStatus = ApplyTerrain(outcome, options, err, kTerrainWindowCells, watch.stop);
    if (terrainStatus != kImportExitDone) return terrainStatus;
  }

  // Both files are written in full under names of their own before either takes its name, so
  // that a failure leaves neither behind.
  std::optional<ReplacingFile> pointFile;
  try {
    pointFile.emplace(options.pointFile);
    pointFile->Write(PointFileText(outcome));
  } catch (const FileError& error) {
    return RunError(err, "cannot write " + options.pointFile + ": " + error.Cause());
  }
  std::optional<ReplacingFile> mapFile;
  if (!stationMap.empty()) {
    try {
      mapFile.emplace(stationMap);
      mapFile->Write(StationMapText(outcome));
    } catch (const FileError& error) {
      return RunError(err, "cannot write " + stationMap + ": " + error.Cause() +
                               "; the point file is not written either");
    }
  }
  if (stopped(95)) return stop();
  if (InterruptPending()) return Stopped(err, kNothingWritten);
  try {
    pointFile->Commit();
  } catch (const FileError& error) {
    return RunError(err, "cannot write " + options.pointFile + ": " + error.Cause());
  }
  Report(err,
         "wrote " + Plural(outcome.points.size(), "point", "points") + " to " + options.pointFile);
  if (mapFile) {
    try {
      mapFile->Commit();
    } catch (const FileError& error) {
      return RunError(err, "cannot write " + stationMap + ": " + error.Cause());
    }
    Report(err, "wrote the station map " + stationMap);
  }
  if (!WritePointFileCrs(err, options, outcome)) return kImportExitError;
  ReportStationSpacing(err, outcome);
  if (watch.progress) watch.progress(100);
  return kImportExitDone;
}
