#pragma once

#include "import/station_import.h"

// Gathers the points of `outcome` that share x and y into `outcome.repeats`, in the order of each
// group's first point, marking every later point of a group with the first's index (sameXyAs) and
// counting them in `outcome.sharedXy`. With `mean`, each group becomes its first point with the
// mean nte, faa, pom and height of all and the number of its readings, and the others are dropped.
void GatherRepeats(ImportOutcome& outcome, bool mean);
