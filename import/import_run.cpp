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

// The importer's messages on `err` and the host's watch over its steps.
class ImportConsole {
 public:
  ImportConsole(std::FILE* err, const ImportWatch& watch) : err_(err), watch_(watch) {}

  std::FILE* Err() const { return err_; }
  void Report(const std::string& line) const { ::Report(err_, line); }
  int RunError(const std::string& problem) const { return ::RunError(err_, problem); }
  int BadUsage(const std::string& problem) const {
    std::fprintf(err_, "%s: %s\nTry '%s --help' for more information.\n", kImportProgramName,
                 problem.c_str(), kImportProgramName);
    return kImportExitBadUsage;
  }
  // The end of a step: the host hears `percent` done; the exit status to end with when it asks
  // the import to stop.
  std::optional<int> StepDone(int percent) const {
    if (watch_.progress) watch_.progress(percent);
    if (!watch_.stop || !watch_.stop()) return std::nullopt;
    Report("Stopped: nothing written");
    return kImportExitStopped;
  }
  // The exit status to end with when Ctrl+C was heard, said so.
  std::optional<int> InterruptHeard() const {
    if (!InterruptPending()) return std::nullopt;
    return Stopped();
  }
  // Ctrl+C was heard before anything was written: says so, and ends with 130.
  int Stopped() const {
    std::fprintf(err_, "%s: stopped: nothing written\n", kImportProgramName);
    return kImportExitInterrupted;
  }
  const ImportWatch& Watch() const { return watch_; }

 private:
  std::FILE* err_;
  const ImportWatch& watch_;  // the caller's, for the whole import
};

// The station map's name, empty when no station map is written.
std::string StationMapName(const ImportOptions& options) {
  if (options.station.empty() && options.dem.empty()) return {};
  return options.stationsOut.empty() ? DefaultStationMapName(options.pointFile)
                                     : options.stationsOut;
}

// Every output against the table and each other before anything is written; the point file's
// CRS sidecar is written when a CRS is named.
std::optional<int> CheckFiles(const ImportOptions& options, const std::string& stationMap,
                              const ImportConsole& console) {
  RunFiles files;
  files.Input(options.table, "the table");
  files.ReplacedOutput(options.pointFile, "the point file");
  if (!options.crsFrom.empty() || !options.crsTo.empty()) {
    files.ReplacedOutput(CrsSidecarPath(options.pointFile), "the point file's CRS sidecar");
  }
  if (!options.dem.empty()) files.Input(options.dem, "the DEM");
  files.ReplacedOutput(stationMap, "the station map");
  if (const std::optional<std::string> clash = files.FindClash()) return console.BadUsage(*clash);
  return std::nullopt;
}

// The table's text decoded and its records read.
std::optional<int> ReadTableText(const ImportOptions& options, std::string bytes,
                                 const ImportConsole& console, Table& table,
                                 std::string& encodingNote) {
  try {
    DecodedTable decoded = DecodeTableBytes(std::move(bytes), options.encoding);
    encodingNote = std::move(decoded.note);
    table = ReadTable(decoded.text,
                      options.separator.empty() ? std::nullopt : DelimiterNamed(options.separator));
  } catch (const TableError& error) {
    return console.RunError(options.table + ": " + error.what());
  } catch (const Interrupted&) {
    return console.Stopped();
  }
  return std::nullopt;
}

// The table's rows turned into points under the options.
std::optional<int> ImportRows(const Table& table, const ImportOptions& options,
                              const ImportConsole& console, ImportOutcome& outcome) {
  try {
    outcome = ImportStations(table, options);
  } catch (const Interrupted&) {
    return console.Stopped();
  } catch (const ImportUsageError& error) {
    return console.BadUsage(error.what());
  } catch (const CrsError& error) {
    return console.BadUsage(error.what());
  }
  return std::nullopt;
}

// What was read, in what encoding, and the UTM zone and CRS chosen.
void ReportReading(const ImportOutcome& outcome, const Table& table, const ImportOptions& options,
                   const std::string& encodingNote, const ImportConsole& console) {
  console.Report("read " + Plural(outcome.rowsRead, "row", "rows") + " of " + options.table +
                 " (" + DelimiterName(table.delimiter) + ")");
  if (!encodingNote.empty()) console.Report(options.table + " is " + encodingNote);
  if (!outcome.chosenUtm.empty()) {
    char centre[64];
    std::snprintf(centre, sizeof centre, "%.4f, %.4f", outcome.centreLon, outcome.centreLat);
    // EPSG:326zz is zone zz north, EPSG:327zz zone zz south.
    const std::string code = outcome.chosenUtm.substr(outcome.chosenUtm.size() - 5);
    const bool south = code.starts_with("327");
    console.Report("UTM zone " + std::to_string(std::stoi(code.substr(3))) + (south ? "S" : "N") +
                   " (" + outcome.chosenUtm + "), the zone of the survey's centre (" + centre +
                   ")");
  }
  if (!outcome.crsNote.empty()) console.Report(outcome.crsNote);
}

// The rows left out and what they hint at; the exit status to end with when what is left is no
// survey to write.
std::optional<int> JudgeRows(const ImportOutcome& outcome, const Table& table,
                             const ImportOptions& options, const ImportConsole& console) {
  ReportLeftOut(console.Err(), outcome);
  if (const std::string hint = DecimalCommaHint(outcome, table.delimiter); !hint.empty()) {
    console.Report(hint);
  }
  if (TooManyImplausible(outcome)) return RefuseImplausibleTable(console.Err(), outcome);
  if (outcome.points.empty()) {
    return console.RunError("no usable row in " + options.table + "; nothing written");
  }
  if (!outcome.keptImplausible.empty()) {
    console.Report("kept " + Plural(outcome.keptImplausible.size(), "row", "rows") +
                   " whose free-air anomaly is more than " + Figure(kPlausibleFaaMgal) +
                   " mGal from 0 (--keep-implausible): lines " +
                   LineList(outcome.keptImplausible));
  }
  return std::nullopt;
}

// `text` written in full under a name of its own beside `path`, which it takes on Commit.
std::optional<int> Prepare(std::optional<ReplacingFile>& file, const std::string& path,
                           const std::string& text, const char* otherwise,
                           const ImportConsole& console) {
  try {
    file.emplace(path);
    file->Write(text);
  } catch (const FileError& error) {
    return console.RunError("cannot write " + path + ": " + error.Cause() + otherwise);
  }
  return std::nullopt;
}

// The prepared `file` given its name `path`.
std::optional<int> Commit(ReplacingFile& file, const std::string& path,
                          const ImportConsole& console) {
  try {
    file.Commit();
  } catch (const FileError& error) {
    return console.RunError("cannot write " + path + ": " + error.Cause());
  }
  return std::nullopt;
}

// The point file and the station map. Both are written in full under names of their own before
// either takes its name, so that a failure leaves neither behind.
std::optional<int> WriteOutputs(const ImportOutcome& outcome, const ImportOptions& options,
                                const std::string& stationMap, const ImportConsole& console) {
  std::optional<ReplacingFile> pointFile;
  if (const std::optional<int> status =
          Prepare(pointFile, options.pointFile, PointFileText(outcome), "", console)) {
    return status;
  }
  std::optional<ReplacingFile> mapFile;
  if (!stationMap.empty()) {
    if (const std::optional<int> status =
            Prepare(mapFile, stationMap, StationMapText(outcome),
                    "; the point file is not written either", console)) {
      return status;
    }
  }
  if (const std::optional<int> status = console.StepDone(95)) return status;
  if (const std::optional<int> status = console.InterruptHeard()) return status;
  if (const std::optional<int> status = Commit(*pointFile, options.pointFile, console)) {
    return status;
  }
  console.Report("wrote " + Plural(outcome.points.size(), "point", "points") + " to " +
                 options.pointFile);
  if (!mapFile) return std::nullopt;
  if (const std::optional<int> status = Commit(*mapFile, stationMap, console)) return status;
  console.Report("wrote the station map " + stationMap);
  return std::nullopt;
}

// The import of a command line to run: the table read, checked and turned into points, the
// terrain effect, the outputs and the report. Returns the exit status.
int Import(const ImportOptions& options, const ImportConsole& console) {
  const std::string stationMap = StationMapName(options);
  std::string bytes;
  try {
    bytes = ReadWholeFile(options.table, std::numeric_limits<std::size_t>::max());
  } catch (const FileError& error) {
    return console.RunError("cannot read " + options.table + ": " + error.Cause());
  }
  if (const std::optional<int> status = console.StepDone(10)) return *status;
  if (const std::optional<int> status = CheckFiles(options, stationMap, console)) return *status;
  if (const std::optional<int> status = console.InterruptHeard()) return *status;
  Table table;
  std::string encodingNote;
  if (const std::optional<int> status =
          ReadTableText(options, std::move(bytes), console, table, encodingNote)) {
    return *status;
  }
  if (const std::optional<int> status = console.StepDone(20)) return *status;
  if (const std::optional<int> status = console.InterruptHeard()) return *status;
  ImportOutcome outcome;
  if (const std::optional<int> status = ImportRows(table, options, console, outcome)) {
    return *status;
  }
  if (const std::optional<int> status = console.InterruptHeard()) return *status;
  ReportReading(outcome, table, options, encodingNote, console);
  if (const std::optional<int> status = JudgeRows(outcome, table, options, console)) {
    return *status;
  }
  ReportRepeats(console.Err(), outcome, table, options, stationMap);
  if (const std::optional<int> status = console.StepDone(80)) return *status;
  if (!options.dem.empty()) {
    const int terrainStatus =
        ApplyTerrain(outcome, options, console.Err(), kTerrainWindowCells, console.Watch().stop);
    if (terrainStatus != kImportExitDone) return terrainStatus;
  }
  if (const std::optional<int> status = WriteOutputs(outcome, options, stationMap, console)) {
    return *status;
  }
  if (!WritePointFileCrs(console.Err(), options, outcome)) return kImportExitError;
  ReportStationSpacing(console.Err(), outcome);
  if (console.Watch().progress) console.Watch().progress(100);
  return kImportExitDone;
}

}  // namespace

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err) {
  return RunImport(arguments, out, err, ImportWatch{});
}

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
              const ImportWatch& watch) {
  return RunProgramCommand(
      &ParseImportCommandLine, &ImportCommandLine, arguments, TOVREL_VERSION, out, err,
      [&](const ImportOptions& options) { return Import(options, ImportConsole(err, watch)); });
}
