/*
 * Words the advice for a table whose numbers use a decimal comma, from a test on one field and a
 * count over the rows left out.
 */
#include "import/import_hints.h"

#include "tables/strict_number.h"

bool HoldsDecimalComma(std::string_view field, char decimalSeparator) {
  // '1,5' qualifies; '1,234.5' does not, because of its point, and '1,2,3' does not read as a
  // number under ','.
  return decimalSeparator == '.' && field.find(',') != std::string_view::npos &&
         field.find('.') == std::string_view::npos && ParseStrictNumber(field, ',').has_value();
}

std::string DecimalCommaHint(const ImportOutcome& outcome, TableDelimiter delimiter) {
  if (outcome.decimalCommaRows == 0) return {};
  const std::string rows =
      outcome.decimalCommaRows == 1
          ? std::string("1 row left out holds a number")
          : std::to_string(outcome.decimalCommaRows) + " rows left out hold numbers";
  std::string hint =
      rows + " with a decimal comma and no point (the first: " + outcome.firstDecimalComma + "); ";
  // In a comma-separated table such numbers stand in quotes, and a decimal comma there would
  // split every unquoted number.
  if (delimiter == TableDelimiter::kComma) {
    return hint +
           "--decimal-separator , reads them in a table separated by semicolons or tabs, "
           "not in this comma-separated one";
  }
  return hint + "try --decimal-separator ,";
}
