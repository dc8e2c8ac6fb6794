#include "density/disk_ring_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "density/floating_point_error.h"

namespace {

// Point (0, 0), inner radius 1, outer radius 2. The last row lies 2.687 from the point, beyond
// the outer radius, and counts nowhere.
const std::vector<NeighbourRow> kExampleRows = {{0, 0, 1, 10, 2},
                                                {0.5, 0, 3, 14, 2},
                                                {1.5, 0, 5, 20, 3},
                                                {0, 1.8, 7, 26, 4},
                                                {1.9, 1.9, 100, 100, 100}};

// Disk n = 2 with means 2, 12, 2; ring N = 2 with means 6, 23, 3.5; d = (11 - 1.5) / 4.
const DiskRingResult kExampleResult = {2, 12, 2, 6, 23, 3.5, 2.375, 2, 2};

std::vector<NeighbourRow> Shifted(std::vector<NeighbourRow> rows, double dx, double dy) {
  for (NeighbourRow& row : rows) {
    row.x += dx;
    row.y += dy;
  }
  return rows;
}

std::vector<NeighbourRow> Appended(std::vector<NeighbourRow> rows,
                                   const std::vector<NeighbourRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

void ExpectResult(const DiskRingResult& actual, const DiskRingResult& expected) {
  EXPECT_EQ(actual.p_nte, expected.p_nte);
  EXPECT_EQ(actual.p_faa, expected.p_faa);
  EXPECT_EQ(actual.p_pom, expected.p_pom);
  EXPECT_EQ(actual.P_nte, expected.P_nte);
  EXPECT_EQ(actual.P_faa, expected.P_faa);
  EXPECT_EQ(actual.P_pom, expected.P_pom);
  EXPECT_EQ(actual.d, expected.d);
  EXPECT_EQ(actual.n, expected.n);
  EXPECT_EQ(actual.N, expected.N);
}

constexpr DiskRingResult Zeros(std::int32_t n, std::int32_t N) {
  return {0, 0, 0, 0, 0, 0, 0, n, N};
}

const double kJustPastOne = std::nextafter(1.0, 2.0);
const double kJustPastTwo = std::nextafter(2.0, 3.0);

}  // namespace

// The point, the radii and the minimum count of one estimate.
struct Settings {
  double x, y, innerRadiusM, outerRadiusM;
  std::int32_t minCount;
};

TEST(EstimateDensity, SortsRowsAndAverages) {
  const struct {
    const char* name;
    Settings settings;
    std::vector<NeighbourRow> rows;
    DiskRingResult expected;
  } cases[] = {
      {"worked example", {0, 0, 1, 2, 1}, kExampleRows, kExampleResult},
      {"counts equal to the minimum pass it", {0, 0, 1, 2, 2}, kExampleRows, kExampleResult},
      {"counts below the minimum give zeros and keep the counts",
       {0, 0, 1, 2, 3},
       kExampleRows,
       Zeros(2, 2)},
      {"distances are taken from the point",
       {500000, 5400000, 1, 2, 1},
       Shifted(kExampleRows, 500000, 5400000),
       kExampleResult},
      {"huge values beyond the outer radius count nowhere",
       {0, 0, 1, 2, 1},
       Appended(kExampleRows, {{3, 0, 1, 1.5e308, 1}, {0, -3, 1, 1.5e308, 1}}),
       kExampleResult},
      {"exactly the inner radius is disk, exactly the outer radius is ring",
       {0, 0, 1, 2, 1},
       {{0, 0, 1, 0, 0},
        {1, 0, 3, 0, 0},
        {kJustPastOne, 0, 10, 5, 0},
        {0, -2, 20, 9, 1},
        {0, kJustPastTwo, 1000, 1000, 1000}},
       {2, 0, 0, 15, 7, 0.5, 0.5, 2, 2}},
      {"inner radius 0 holds only the point's own row",
       {0, 0, 0, 2, 1},
       kExampleRows,
       {1, 10, 2, 5, 20, 3, 2.25, 1, 3}},
      {"inner radius 0 with minimum 2 gives zeros", {0, 0, 0, 2, 2}, kExampleRows, Zeros(1, 3)},
      {"inner radius beyond the outer leaves the ring empty",
       {0, 0, 3, 2, 1},
       kExampleRows,
       Zeros(5, 0)},
      {"inner radius equal to the outer leaves the ring empty",
       {0, 0, 2, 2, 1},
       kExampleRows,
       Zeros(4, 0)},
      {"negative inner radius puts the own row into the ring",
       {0, 0, -1, 2, 1},
       kExampleRows,
       Zeros(0, 4)},
      // 1 + (2^-53 + 2^-105) rounds to 1 + 2^-53 in the extended format and then, a tie, to 1;
      // added in double precision it would give 1 + 2^-52 and p_nte would not be 0.5.
      {"each sum is rounded through the extended format",
       {0, 0, 1, 2, 1},
       {{0, 0, 1, 0, 0}, {0.5, 0, 0x1.0000000000001p-53, 0, 0}, {1.5, 0, 1, 1, 0}},
       {0.5, 0, 0, 1, 1, 0, 2, 2, 1}},
      {"an underflowing d is zero, no error",
       {0, 0, 1, 2, 1},
       {{0, 0, 0, 0, 0}, {1.5, 0, 1e300, 1e-300, 0}},
       {0, 0, 0, 1e300, 1e-300, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings& s = c.settings;
    ExpectResult(EstimateDensity(s.x, s.y, s.innerRadiusM, s.outerRadiusM, s.minCount, c.rows),
                 c.expected);
  }
}

// Each error is raised at once: by the Add of the row whose squared distance or sum overflows,
// otherwise by Finish (failingRow -1). Point (0, 0), inner radius 1, outer radius 2.
TEST(DiskRingEstimate, RaisesArithmeticErrors) {
  const struct {
    const char* name;
    double innerRadiusM;
    std::int32_t minCount;
    std::vector<NeighbourRow> rows;
    int failingRow;
    const char* message;
  } cases[] = {
      // clang-format off
      {"minimum 0 and an empty ring", 1, 0, {{0, 0, 1, 1, 1}},
       -1, "Invalid floating point operation"},
      {"minimum 0 and an empty disk", -1, 0, {{0, 0, 1, 1, 1}},
       -1, "Invalid floating point operation"},
      {"negative minimum and no rows", 1, -5, {},
       -1, "Invalid floating point operation"},
      {"equal nte, numerator not 0", 1, 1, {{0, 0, 4, 10, 2}, {1.5, 0, 4, 20, 3}},
       -1, "Floating point division by zero"},
      {"equal nte, numerator 0", 1, 1, {{0, 0, 4, 10, 2}, {1.5, 0, 4, 11, 3}},
       -1, "Invalid floating point operation"},
      {"squared distance overflows", 1, 1, {{0, 0, 1, 1, 1}, {1e200, 0, 1, 1, 1}},
       1, "Floating point overflow"},
      {"ring sum of faa overflows", 1, 1,
       {{0, 0, 1, 1, 1}, {1.5, 0, 1, 1.5e308, 1}, {0, 1.8, 1, 1.5e308, 1}},
       2, "Floating point overflow"},
      {"disk sum of pom overflows downwards", 1, 1,
       {{0, 0, 1, 1, -1.5e308}, {0.5, 0, 1, 1, -1.5e308}},
       1, "Floating point overflow"},
      {"d overflows", 1, 1, {{0, 0, 0, 0, 0}, {1.5, 0, 1e-300, 1e300, 0}},
       -1, "Floating point overflow"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiskRingEstimate estimate(0, 0, c.innerRadiusM, 2, c.minCount);
    std::string message;
    int failedAt = -2;
    try {
      for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) {
        failedAt = i;
        estimate.Add(c.rows[static_cast<std::size_t>(i)]);
      }
      failedAt = -1;
      estimate.Finish();
      failedAt = -2;
    } catch (const FloatingPointError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(failedAt, c.failingRow);
  }
}
