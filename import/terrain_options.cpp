/*
 * Appends five rows to an option table, each with a function that judges one value and writes it
 * straight into the caller's ImportOptions. A refused value comes back as the text of the problem
 * and leaves its field as it was. The rows hold a reference to the options object, so that object
 * must outlive every walk over the table. No row looks at another option: that --dem needs
 * --height is only told in its help text here.
 */
#include "import/terrain_options.h"

#include <cstdio>
#include <optional>
#include <string>

#include "crs/crs_text.h"
#include "tables/strict_number.h"

namespace {

// Sea water is 1.02 to 1.03 g/cm³, the densest brines about 1.2; beyond this bound the value is
// not the density of water in g/cm³.
constexpr double kDensestWater = 1.5;

}  // namespace

void AddTerrainOptions(OptionTable& table, ImportOptions& o) {
  // The limit in the help is made from the constant, in kilometres, so the two cannot drift apart.
  // The help string below copies the buffer, which may therefore end with this function.
  char largest[32];
  std::snprintf(largest, sizeof largest, "%g", kLargestTerrainRadiusM / 1000);
  table.push_back(TextOption(
      "--dem", "FILE",
      "a DEM, heights in metres above sea level, any raster GDAL reads (GeoTIFF, SRTM .hgt, "
      "netCDF, a VRT mosaic), geographic or projected: nte becomes the vertical attraction of "
      "the topography of unit density within --terrain-radius (prisms on a spherical Earth), "
      "and the station map gets height, dem_height, slab, terrain_effect and water_effect; "
      "needs --height",
      o.dem));
  table.push_back(
      {"--dem-crs",
       {},
       "CRS",
       "the CRS of the DEM, when its file has none or another one: an EPSG code, a PROJ string "
       "or WKT, never a name",
       [&o](std::string_view value) -> std::string {
         // GDAL would take a name ("WGS84", "NAD27") or a file or URL as well; a CRS is given
         // here as everywhere else in the importer.
         if (!CrsFormProblem(value).empty()) {
           return "--dem-crs '" + std::string(value) + "' is not a CRS: a CRS is " + kCrsForms +
                  "; a name such as 'WGS 84' is not looked up";
         }
         o.demCrs = CrsDefinition(value);
         return {};
       }});
  table.push_back(
      {"--terrain-radius",
       {},
       "R",
       std::string("the radius of the terrain effect in metres (default 166700, the usual outer "
                   "limit; 0 gives the Bouguer slab of the station's height; at most ") +
           largest + " km)",
       [&o](std::string_view value) -> std::string {
         const std::optional<double> radius = ParseStrictNumber(value, '.');
         // Written as a negated comparison so that a NaN would be refused too. 0 passes, as the
         // slab case needs it, and so does the limit itself.
         if (!radius || !(*radius >= 0) || *radius > kLargestTerrainRadiusM) {
           return "--terrain-radius takes metres from 0 to " +
                  std::to_string(static_cast<long long>(kLargestTerrainRadiusM)) + ", not '" +
                  std::string(value) + "'";
         }
         o.terrainRadiusM = *radius;
         return {};
       }});
  table.push_back(ChoiceOption(
      "--below-sea-level", "WHAT",
      "DEM cells below sea level: 'water' (the default), sea water, a deficit of unit density in "
      "nte whose own attraction (--water-density times it) is added to pom, so that faa - pom - d "
      "nte is the complete Bouguer anomaly; or 'rock', dry ground below sea level, a deficit in "
      "nte only",
      "water", "rock", [&o](bool water) {
        o.belowSeaLevel = water ? BelowSeaLevel::kWater : BelowSeaLevel::kRock;
      }));
  table.push_back(
      {"--water-density",
       {},
       "D",
       "the density of the sea water in g/cm3 (default 1.03)",
       [&o](std::string_view value) -> std::string {
         const std::optional<double> density = ParseStrictNumber(value, '.');
         // 0 is refused and 1.5 itself passes; a density typed in kg/m3, such as 1030, fails here.
         // The message below spells the bound out as 1.5, so a change of kDensestWater must be
         // made there as well.
         if (!density || !(*density > 0) || *density > kDensestWater) {
           return "--water-density takes a density in g/cm3 above 0 and at most 1.5, not '" +
                  std::string(value) + "'";
         }
         o.waterDensity = *density;
         return {};
       }});
}
