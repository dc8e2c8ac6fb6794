/*
 * Picks the one CRS that the point file's x and y are in and writes it as a sidecar; an unknown
 * CRS only brings a warning, while a failure to write is reported and returned as false.
 */
#include "import/point_file_crs.h"

#include <string>

#include "crs/crs.h"

// A zone or definition chosen for the survey comes before --crs-to, which then holds just the word
// 'utm' or 'tmerc'; --crs-from counts last, where x and y were copied.
std::string PointFileCrsText(const ImportOptions& options, const ImportOutcome& outcome) {
  return !outcome.chosenUtm.empty()     ? outcome.chosenUtm
         : !outcome.chosenTmerc.empty() ? outcome.chosenTmerc
         : !options.crsTo.empty()       ? options.crsTo
                                        : options.crsFrom;
}

bool WritePointFileCrs(std::FILE* err, const ImportOptions& options, const ImportOutcome& outcome) {
  const std::string name = PointFileCrsText(options, outcome);
  if (name.empty()) {
    std::fprintf(err, "%s: warning: the CRS of x and y is not known (no --crs-from); %s\n",
                 kImportProgramName, "no .prj written beside the point file");
    return true;
  }
  try {
    // The import has already made its transform from this name, so PROJ knows it.
    const Crs crs = ParseCrsOption(name);
    const std::string sidecar = WriteCrsSidecar(options.pointFile, crs);
    std::fprintf(err, "%s: wrote the CRS %s to %s\n", kImportProgramName, crs.Label().c_str(),
                 sidecar.c_str());
    return true;
  } catch (const std::exception& error) {
    std::fprintf(err, "%s: %s\n", kImportProgramName, error.what());
    return false;
  }
}
