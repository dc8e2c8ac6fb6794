#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/result_statistics.h"  // Quartiles, ComputeQuartiles

// What a run of the companion did, as one line without its line end, for example
// "1998 points written to out.dat, 1873 passed their minimum; d: median 2.668, quartiles 2.601 and
// 2.739; se(d): median 0.087". `dOfPassed` holds d of every point that passed its minimum,
// `seOfPassed` the standard error of d of those that have one. Points written as undefined
// (--undefined skip) add ", 3 undefined" after the count of passed points.
std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<double>& seOfPassed = {},
                        std::int64_t undefinedPoints = 0);
