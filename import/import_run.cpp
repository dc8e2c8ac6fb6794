#include "import/import_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "import/coordinate_transform.h"
#include "import/import_options.h"
#include "import/point_file_crs.h"
#include "import/station_import.h"
#include "import/table_reader.h"

namespace {

// How many reasons for rows left out the report shows.
constexpr std::size_t kShownReasons = 5;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or the reason it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    problem = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, count);
    if (count < sizeof buffer) break;
  }
  if (std::ferror(file.get()) != 0) {
    problem = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& problem) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeError = errno;
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  if (written && flushed && closed) return true;
  problem = std::strerror(!written ? writeError : !flushed ? flushError : closeError);
  return false;
}

// Whether two names lead to one file (either may not exist yet).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

int BadUsage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", kImportProgramName,
               problem.c_str(), kImportProgramName);
  return kImportExitBadUsage;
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

void ReportLeftOut(std::FILE* err, const ImportOutcome& outcome) {
  if (outcome.leftOut.empty()) return;
  std::size_t byKind[4] = {};
  for (const LeftOutRow& row : outcome.leftOut) ++byKind[static_cast<int>(row.kind)];
  std::string line = "left out " + Plural(outcome.leftOut.size(), "row", "rows") + " (";
  bool first = true;
  for (int kind = 0; kind < 4; ++kind) {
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
}

}  // namespace

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err) {
  const ImportCommand command = ParseImportCommandLine(arguments);
  switch (command.action) {
    case ImportAction::Help:
      std::fputs(ImportHelpText().c_str(), out);
      return kImportExitDone;
    case ImportAction::Version:
      std::fprintf(out, "%s %s\n", kImportProgramName, TOVREL_VERSION);
      return kImportExitDone;
    case ImportAction::BadUsage:
      std::fprintf(err, "%s: %s\n%s", kImportProgramName, command.problem.c_str(),
                   ImportUsageText().c_str());
      return kImportExitBadUsage;
    case ImportAction::Run:
      break;
  }
  const ImportOptions& options = command.options;
  const std::string stationMap =
      options.station.empty()
          ? std::string()
          : (options.stationsOut.empty() ? DefaultStationMapName(options.pointFile)
                                         : options.stationsOut);
  if (SameFile(options.table, options.pointFile)) {
    return BadUsage(err, "POINT_FILE must not be the table itself");
  }
  if (!stationMap.empty() &&
      (SameFile(stationMap, options.table) || SameFile(stationMap, options.pointFile))) {
    return BadUsage(
        err, "the station map " + stationMap + " must be neither the table nor the point file");
  }

  std::string bytes;
  std::string problem;
  if (!ReadWholeFile(options.table, bytes, problem)) {
    return RunError(err, "cannot read " + options.table + ": " + problem);
  }
  Table table;
  try {
    table = ReadTable(bytes);
  } catch (const TableError& error) {
    return RunError(err, options.table + ": " + error.what());
  }
  bytes = std::string();

  ImportOutcome outcome;
  try {
    outcome = ImportStations(table, options);
  } catch (const ImportUsageError& error) {
    return BadUsage(err, error.what());
  } catch (const CrsError& error) {
    return BadUsage(err, error.what());
  }

  Report(err, "read " + Plural(outcome.rowsRead, "row", "rows") + " of " + options.table + " (" +
                  DelimiterName(table.delimiter) + ")");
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
  ReportLeftOut(err, outcome);
  if (outcome.points.empty()) {
    return RunError(err, "no usable row in " + options.table + "; nothing written");
  }
  if (outcome.sharedXy > 0) {
    Report(err,
           Plural(outcome.sharedXy, "station shares", "stations share") +
               " x and y with an earlier station; the density run keeps only the first of each "
               "(x, y) in the disks and rings (each still gets its result line)");
  }

  if (!WriteWholeFile(options.pointFile, PointFileText(outcome), problem)) {
    return RunError(err, "cannot write " + options.pointFile + ": " + problem);
  }
  Report(err,
         "wrote " + Plural(outcome.points.size(), "point", "points") + " to " + options.pointFile);
  if (!stationMap.empty()) {
    if (!WriteWholeFile(stationMap, StationMapText(outcome), problem)) {
      return RunError(err, "cannot write " + stationMap + ": " + problem);
    }
    Report(err, "wrote the station map " + stationMap);
  }
  if (!WritePointFileCrs(err, options, outcome)) return kImportExitError;
  return kImportExitDone;
}
