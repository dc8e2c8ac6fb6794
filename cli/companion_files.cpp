#include "cli/companion_files.h"

#include <filesystem>
#include <system_error>

#include "crs/crs.h"
#include "results/csv_types.h"

namespace {

constexpr char kPointFile[] = "the point file";
constexpr char kResultFile[] = "the result file";

}  // namespace

RunFiles CompanionRunFiles(const CliOptions& options, const std::string& csvSidecar) {
  RunFiles files;
  std::error_code error;
  files.Input(options.pointFile, kPointFile);
  // Also where there is none yet: an output of that name would be taken for the point file's CRS
  // by the next run.
  files.Input(CrsSidecarPath(options.pointFile), "the point file's CRS sidecar");
  if (!options.gis.crs.empty() && std::filesystem::is_regular_file(options.gis.crs, error)) {
    files.Input(options.gis.crs, "the CRS file of --crs");
  }
  files.Input(options.stationsFile, "the station map of --stations");
  files.Output(options.resultFile, kResultFile);
  files.ReplacedOutput(options.csvFile, "the CSV of --csv");
  files.ReplacedOutput(csvSidecar, "the CSV's CRS sidecar");
  // A CSV named "....csvt" is its own sidecar's name and gets none.
  if (!options.csvFile.empty() && CsvTypesPath(options.csvFile) != options.csvFile) {
    files.ReplacedOutput(CsvTypesPath(options.csvFile), "the CSV's column types");
  }
  files.ReplacedOutput(options.gis.gpkgFile, "the GeoPackage of --gpkg");
  files.ReplacedOutput(options.gis.gridFile, "the grid of --grid");
  if (!options.gis.gridFile.empty()) {
    files.ReplacedOutput(options.gis.gridFile + ".aux.xml", "the grid's CRS sidecar");
  }
  files.AllowPair(kPointFile, kResultFile);
  return files;
}
