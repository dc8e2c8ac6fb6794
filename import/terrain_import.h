#pragma once

#include <functional>

#include <cstdio>

#include "import/import_options.h"
#include "import/station_import.h"

// The terrain effect of every point from the DEM of --dem, as the importer writes it: nte the
// attraction of the topography of unit density within --terrain-radius (terrain/terrain_model.h),
// and with --below-sea-level water the sea's own attraction (--water-density times its column's
// at unit density) added to pom. The station map gets the columns height, dem_height, slab,
// terrain_effect and, where there is sea, water_effect. A point that the DEM does not cover is
// left out and reported with its line. Reports on `err`, with progress where `err` is a terminal.
//
// Returns 0, or the importer's exit status: 1 for a DEM that cannot be used, 2 for a DEM that
// does not fit the command line, 130 when Ctrl+C or `stop` stopped it. Nothing is written in any
// case. `stop`, when given, is asked between stations on every worker thread, so it must be safe
// to call from any thread.
//
// The DEM is read in windows of at most `windowCells` cells: the stations are taken in tiles whose
// windows hold the terrain radius around them; where even one radius window would not fit, the
// terrain near the stations comes from the DEM's cells and beyond that from block means
// (terrain_model.h's two parts).
inline constexpr double kTerrainWindowCells = 32e6;
int ApplyTerrain(ImportOutcome& outcome, const ImportOptions& options, std::FILE* err,
                 double windowCells = kTerrainWindowCells,
                 const std::function<bool()>& stop = {});
