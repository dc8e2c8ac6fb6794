#pragma once

#include <string>
#include <string_view>

#include "import/station_import.h"
#include "import/table_reader.h"

// Hints of the report that point at an option where rows are left out for a reason the option
// removes.

// Whether `field`, not a number under `decimalSeparator`, is one with a decimal comma and no
// point: `decimalSeparator` is '.', the field holds a comma and no point, and it reads as a number
// under ','.
bool HoldsDecimalComma(std::string_view field, char decimalSeparator);

// The report's line for the rows of `outcome` left out for a decimal comma, once for all of them:
// how many, the first, and --decimal-separator ',' (or, in a comma-separated table, which it
// cannot read, what to do instead). Empty when there are none.
std::string DecimalCommaHint(const ImportOutcome& outcome, TableDelimiter delimiter);
