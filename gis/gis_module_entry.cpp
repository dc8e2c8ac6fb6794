#include "gis/gis_module.h"

#include <cstring>

#include "gis/geopackage.h"
#include "gis/gis_output.h"
#include "gis/grid.h"

// The module's only exported function; everything else in it is hidden at its link, so that
// neither it nor the program takes the other's copy of a function.
extern "C" __attribute__((visibility("default"))) const GisModule* tovrel_gis_module(
    const char* version) {
  static const GisModule module{&ResolveCrs, &CheckGisOutput, &WriteGeoPackageStream,
                                &WriteGridPart};
  return std::strcmp(version, TOVREL_VERSION) == 0 ? &module : nullptr;
}
