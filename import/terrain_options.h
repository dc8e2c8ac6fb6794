#pragma once

#include "import/import_options.h"
#include "options/option_table.h"

// The importer's options of the terrain effect: --dem, --dem-crs, --terrain-radius,
// --below-sea-level and --water-density, appended to `table`, writing into `options`.
void AddTerrainOptions(OptionTable& table, ImportOptions& options);
