/*
 * Carries a run's results into GIS files: a CRS sidecar beside the CSV, a GeoPackage and a grid.
 * ResolveCrs comes first, as it fills crs_ and module_, on which the other steps rely.
 * CheckOutputs then tests the targets before the run; Finish, after it, opens the CSV's rows and
 * hands them to Write. The GeoPackage and the grid are built in temporaries and take their names
 * once the writing is over.
 */
#include "cli/gis_export.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "console/exit_codes.h"
#include "console/program_names.h"
#include "files/file_error.h"
#include "files/replace_file.h"
#include "files/run_files.h"
#include "gis/geopackage.h"
#include "gis/gis_error.h"
#include "gis/gis_output.h"
#include "gis/gis_module.h"
#include "gis/grid.h"

namespace {

void Say(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s: %s\n", kCliProgramName, text.c_str());
}

// Six significant digits without trailing zeros: 50.0 becomes 50 and 123456.7 becomes 123457.
std::string Metres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::optional<double> ParseGridSpacing(std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars ignores the locale and stops at the first character it cannot use, so '50,5' and
  // '50 m' fail on stop != end. It does read 'inf' and 'nan', which isfinite turns away.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
      !(value > 0)) {
    return std::nullopt;
  }
  return value;
}

GisExport::GisExport(GisOptions options, std::string pointFile, std::string resultFile,
                     std::string csvFile)
    : options_(std::move(options)),
      pointFile_(std::move(pointFile)),
      resultFile_(std::move(resultFile)),
      csvFile_(std::move(csvFile)) {}

// The order decides which reason is named when several apply. A CSV alone is no reason, so such a
// run leaves module_ null.
std::optional<std::string> GisExport::ModuleNeed() const {
  if (!options_.crs.empty()) return "--crs";
  if (!options_.gpkgFile.empty()) return "--gpkg";
  if (!options_.gridFile.empty()) return "--grid";
  // As ReadCrsSidecar looks for it: a sidecar that cannot be seen is none.
  const std::string sidecar = CrsSidecarPath(pointFile_);
  std::error_code error;
  if (std::filesystem::exists(sidecar, error)) return "the point file's CRS sidecar " + sidecar;
  return std::nullopt;
}

std::optional<int> GisExport::ResolveCrs(std::FILE* err) {
  // Without a CRS to read and a GIS output to make, the run has nothing for PROJ or GDAL; the
  // warning of a CSV without a CRS is all that Write says then.
  const std::optional<std::string> need = ModuleNeed();
  if (!need) return std::nullopt;
  try {
    module_ = &LoadGisModule();
  } catch (const GisModuleError& error) {
    Say(err, error.what() + ("; " + *need) + " needs it");
    return kExitRunError;
  }
  try {
    crs_ = module_->resolveCrs(options_.crs, pointFile_);
  } catch (const CrsOptionError& error) {
    Say(err, error.what());
    return kExitBadUsage;
  } catch (const CrsFileError& error) {
    Say(err, error.what());
    return kExitRunError;
  }
  return std::nullopt;
}

std::string GisExport::CsvSidecar() const {
  if (!crs_ || csvFile_.empty()) return {};
  const std::string sidecar = CrsSidecarPath(csvFile_);
  // A CSV beside its point file under the same name shares the point file's sidecar: that one
  // stays as the import wrote it.
  if (NameOneFile(sidecar, CrsSidecarPath(pointFile_))) return {};
  return sidecar;
}

std::optional<int> GisExport::CheckOutputs(std::FILE* err) const {
  for (const std::string* path : {&options_.gpkgFile, &options_.gridFile}) {
    if (path->empty()) continue;
    try {
      // module_ is set here: a non-empty output path is a need for ModuleNeed, so ResolveCrs has
      // loaded the module or returned an exit status.
      module_->checkGisOutput(*path);
    } catch (const GisError& error) {
      Say(err, error.what());
      return kExitRunError;
    }
  }
  if (const std::string sidecar = CsvSidecar(); !sidecar.empty()) {
    try {
      CheckReplaceable(sidecar);
    } catch (const FileError& error) {
      Say(err, error.what());
      return kExitRunError;
    }
  }
  return std::nullopt;
}

int GisExport::Write(CsvRowStream* rows, std::FILE* err, GisStop stop) const {
  if (!crs_ && (options_.WantsTable() || !csvFile_.empty())) Say(err, NoCrsWarning(pointFile_));
  // The GeoPackage waits for the grid, so that a stop leaves both as they were; a grid that
  // cannot be made does not cost the complete GeoPackage, which then takes its name alone.
  std::unique_ptr<TemporaryOutput> gpkg;
  std::string gpkgReport;
  // Commits a complete GeoPackage when the grid fails. An empty report means that its writing did
  // not finish or that its commit was already tried, and then nothing is done. It catches its own
  // errors because the handlers below call it, where a throw would leave Write.
  const auto keepGeoPackage = [&] {
    if (gpkg == nullptr || gpkgReport.empty()) return;
    try {
      gpkg->Commit();
      Say(err, gpkgReport);
    } catch (const std::exception& error) {
      Say(err, error.what());
    }
  };
  try {
    if (crs_ && !csvFile_.empty()) {
      // The sidecar is written before the first poll, so a later stop or failure does not take it
      // back.
      if (const std::string sidecar = CsvSidecar(); !sidecar.empty()) {
        Say(err, "wrote the CRS " + crs_->Label() + " to " + WriteCrsSidecar(csvFile_, *crs_));
      } else if (!options_.crs.empty()) {
        Say(err, "warning: " + CrsSidecarPath(csvFile_) +
                     " is the point file's own; the CSV's CRS is not written there");
      }
    }
    if (rows != nullptr) rows->SetStop(stop);
    const auto poll = [stop] {
      if (stop != nullptr && stop()) throw GisStopped("stopped");
    };
    std::unique_ptr<TemporaryOutput> grid;
    std::string gridReport;
    if (!options_.gpkgFile.empty()) {
      gpkg = GisTemporary(options_.gpkgFile);
      rows->Rewind();
      module_->writeGeoPackagePart(*rows, options_.gpkgFile, crs_, stop);
      // Set only after the part is fully written, which marks the GeoPackage as complete for
      // keepGeoPackage.
      gpkgReport = "wrote " + std::to_string(rows->RowsRead()) + " stations to the GeoPackage " +
                   options_.gpkgFile + " (layer " + std::string(kGpkgLayerName) + ")";
    }
    if (!options_.gridFile.empty()) {
      const GridPlan plan = PlanGrid(*rows, options_.gridSpacingM);
      poll();
      if (!options_.gridSpacingM) {
        Say(err, "grid spacing " + Metres(plan.spacingM) + " m, from the station spacing " +
                     Metres(*plan.stationSpacingM) +
                     " m (the median distance to the nearest station); --grid-spacing sets it");
      }
      std::vector<std::string> notes;
      const std::vector<GridBand> bands = GridBands(*rows, notes);
      poll();
      for (const std::string& note : notes) Say(err, note);
      if (bands.empty()) {
        // This return passes none of the handlers, so the GeoPackage has to be kept here.
        keepGeoPackage();
        Say(err, "nothing to grid; " + options_.gridFile + " not written");
        return kExitRunError;
      }
      grid = GisTemporary(options_.gridFile);
      module_->writeGridPart(bands, plan, options_.gridFile, crs_, stop);
      std::string names;
      for (const GridBand& band : bands) names += (names.empty() ? "" : ", ") + band.name;
      gridReport = "wrote the grid " + options_.gridFile + ": " + std::to_string(plan.columns) +
                   " x " + std::to_string(plan.rows) + " cells of " + Metres(plan.spacingM) +
                   " m, bands " + names + "; nodata farther than " + Metres(plan.nodataLimitM) +
                   " m from a station with a value";
    }
    // A stop heard after the last row or strip still leaves both outputs as they were.
    if (stop != nullptr && stop()) throw GisStopped("stopped");
    if (gpkg) {
      // Emptied before the commit: should Commit throw, the handler's keepGeoPackage finds no
      // report and does not try a second time.
      const std::string report = std::exchange(gpkgReport, std::string());
      gpkg->Commit();
      Say(err, report);
      gpkg.reset();
    }
    if (grid) {
      // The grid comes second: if the GeoPackage's commit throws, this is not reached; if this one
      // throws, the GeoPackage already has its name and its report.
      CommitGisOutput(*grid);
      Say(err, gridReport);
    }
  } catch (const GisStopped&) {
    // Unlike the handlers below, this one does not call keepGeoPackage: a stop gives up even a
    // complete GeoPackage.
    Say(err, "stopped: " + StoppedText());
    return kExitInterrupted;
  } catch (const GisUsageError& error) {
    keepGeoPackage();
    Say(err, error.what());
    return kExitBadUsage;
  } catch (const std::exception& error) {
    keepGeoPackage();
    Say(err, error.what());
    return kExitRunError;
  }
  return kExitDone;
}

std::string GisExport::StoppedText() const {
  if (!options_.gpkgFile.empty() && !options_.gridFile.empty()) {
    return "neither the GeoPackage " + options_.gpkgFile + " nor the grid " + options_.gridFile +
           " written (each left as it was)";
  }
  if (!options_.gpkgFile.empty()) {
    return "the GeoPackage " + options_.gpkgFile + " not written (left as it was)";
  }
  return "the grid " + options_.gridFile + " not written (left as it was)";
}

int GisExport::Finish(const std::function<CsvRowStream()>& rows, bool interrupted,
                      std::FILE* err, GisStop stop) const {
  if (interrupted) {
    if (options_.WantsTable()) Say(err, "stopped: " + StoppedText());
    // Says only that nothing failed here, not that outputs exist; the caller passed the
    // interruption in and has to account for it.
    return kExitDone;
  }
  // Without a GeoPackage or a grid only the CSV's sidecar and the warnings: no rows to read.
  if (!options_.WantsTable()) return Write(nullptr, err, stop);
  try {
    // Opening the rows can throw GisError before Write and its handlers are entered, hence the try
    // here.
    CsvRowStream stream = rows();
    return Write(&stream, err, stop);
  } catch (const GisError& error) {
    Say(err, error.what());
    return kExitRunError;
  }
}

std::string GisExport::RowsFolder() const {
  // With both outputs the GeoPackage's folder is taken: 'out/a.gpkg' gives 'out'. A bare 'a.gpkg'
  // has an empty parent path, which becomes '.', so an empty result keeps its one meaning of no
  // GIS output.
  const std::string& output = !options_.gpkgFile.empty() ? options_.gpkgFile : options_.gridFile;
  if (output.empty()) return {};
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}
