/*
 * Checks option values and returns the complaint as text, empty when the value is good, so that
 * the caller decides how to report it.
 */
#include "console/point_file_options.h"

#include <cstddef>

std::optional<Columns> ParseColumnLetters(std::string_view letters) {
  Columns columns{};
  if (letters.size() != columns.size()) return std::nullopt;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const char c = letters[i];
    if (c >= 'A' && c <= 'Z') {
      // Columns count from 0: 'A' gives 0 and 'C' gives 2. The same letter may come twice.
      columns[i] = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      columns[i] = c - 'a';
    } else {
      return std::nullopt;
    }
  }
  return columns;
}

std::string ColumnLettersProblem(std::string_view value, Columns& columns) {
  // columns is written only on success, so a refused value leaves the caller's setting as it was.
  if (const std::optional<Columns> letters = ParseColumnLetters(value)) {
    columns = *letters;
    return {};
  }
  return "--columns takes six letters A to Z (x, y, point, nte, faa, pom), not '" +
         std::string(value) + "'";
}

std::string DecimalSeparatorProblem(std::string_view value) {
  if (value == "." || value == ",") return {};
  return "--decimal-separator takes '.' or ',', not '" + std::string(value) +
         "': the run reads its values back as text with '.', which only '.' and ',' can take";
}
