/*
 * Writes a sweep's figures as CSV, a header and then one row per pair in the order of the list.
 * The text is built in memory and handed over in a single Write; opening and closing the file is
 * left to the caller.
 */
#include "sweep/sweep_table.h"

#include <charconv>
#include <string>
#include <system_error>

#include "sweep/radius_pairs.h"
#include "tables/csv.h"

namespace {

// std::to_chars ignores the locale, so no decimal comma can split a field, and without a precision
// it gives the shortest digits that read back as the same double.
void AppendNumber(std::string& row, double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error == std::errc()) row.append(text, end);
}

// The comma is written even without a value, so later fields keep their columns.
void AppendOptional(std::string& row, const std::optional<double>& value) {
  row += ',';
  if (value) AppendNumber(row, *value);
}

}  // namespace

void WriteSweepTable(ResultFile& file, const std::vector<PairFigures>& pairs,
                     std::optional<std::size_t> suggested) {
  std::string text;
  // Rows are filled by position, so a change to these columns needs the same change in the loop
  // below.
  for (std::size_t i = 0; i < kSweepTableColumns.size(); ++i) {
    if (i > 0) text += ',';
    text += CsvField(kSweepTableColumns[i]);
  }
  text += "\r\n";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const PairFigures& pair = pairs[i];
    // The radii as the terminal shows them: whole metres in digits, never "1e+05".
    text += RadiusText(pair.pair.innerM);
    text += ',';
    text += RadiusText(pair.pair.outerM);
    text += ',' + std::to_string(pair.points) + ',' + std::to_string(pair.passed) + ',' +
            std::to_string(pair.Trusted());
    const std::optional<DFigures>& f = pair.figures;
    AppendOptional(text, f ? std::optional<double>(f->quartiles.median) : std::nullopt);
    AppendOptional(text, f ? std::optional<double>(f->quartiles.lower) : std::nullopt);
    AppendOptional(text, f ? std::optional<double>(f->quartiles.upper) : std::nullopt);
    AppendOptional(text, f ? std::optional<double>(f->medianAbsoluteDeviation) : std::nullopt);
    AppendOptional(text, f ? f->weightedMedian : std::nullopt);
    AppendOptional(text, pair.weightedMedianSe);
    AppendOptional(text, pair.medianSe);
    // An empty `suggested` equals no index, which gives 0 in every row.
    text += suggested == i ? ",1" : ",0";
    AppendOptional(text, pair.criterion);
    AppendOptional(text, pair.fieldRadiusM);
    text += "\r\n";
  }
  file.Write(text.data(), text.size());
}
