/*
 * Quiets GDAL's error printing while its stored last error stays readable.
 */
#include "gis/gis_output.h"

#include <cpl_error.h>

GdalProblems::GdalProblems() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // A stale error would otherwise surface in LastProblem().
  CPLErrorReset();
}

GdalProblems::~GdalProblems() { CPLPopErrorHandler(); }

std::string GdalProblems::LastProblem() const {
  const char* const message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? message : "unknown cause";
}
