#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "results/result_file.h"
#include "sweep/sweep_figures.h"

// The sweep's table as CSV (RFC 4180), one row per radius pair in the order of the sweep, every row
// ended by CR LF. Numbers are the shortest texts that read back to the same double, '.' their
// decimal point whatever the locale, the radii in plain digits (RadiusText: "100000", not
// "1e+05"); a figure that does not exist (no trusted point, no se(d)) is an empty field; suggested
// is 1 on the suggested pair's row and 0 on the others; criterion is the sweep's criterion
// (sweep/sweep_criterion.h, mGal^2) and field_radius the field radius in metres that gave it,
// both empty where the pair was not judged.
inline constexpr std::array<std::string_view, 15> kSweepTableColumns = {
    "inner",  "outer", "points", "passed", "trusted",           "median_d",
    "q1_d",   "q3_d",  "mad_d",  "weighted_median_d", "weighted_median_se", "median_se_d",
    "suggested", "criterion", "field_radius"};

// Writes the header and the rows through `file` (opened with OpenResultFile). Throws
// ResultFileWriteError.
void WriteSweepTable(ResultFile& file, const std::vector<PairFigures>& pairs,
                     std::optional<std::size_t> suggested);
