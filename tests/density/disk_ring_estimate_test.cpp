#include "density/disk_ring_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

// After an arithmetic error of Add, the failing row and the rest are only counted, so the point's
// undefined result has the zones' true counts: a sum beyond a double in the disk, and a squared
// distance beyond a double that lies within the outer radius.
TEST(DiskRingEstimate, CountsTheZonesAfterAnError) {
  const struct {
    const char* name;
    double outer;
    std::vector<NeighbourRow> rows;
    std::int32_t n;
    std::int32_t N;
  } cases[] = {
      {"sum",
       2,
       {{0, 0, 1, 1.7e308, 2},
        {0.5, 0, 3, 1.7e308, 2},
        {1.5, 0, 5, 20, 3},
        {0, 1.8, 7, 26, 4},
        {1.9, 1.9, 100, 100, 100}},
       2,
       2},
      {"squared distance",
       1e304,
       {{0, 0, 1, 10, 2}, {1e160, 1e160, 3, 14, 2}, {2e304, 0, 5, 20, 3}, {0, 0.5, 7, 26, 4}},
       2,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiskRingEstimate estimate(0, 0, 1, c.outer, 1);
    std::size_t i = 0;
    try {
      for (; i < c.rows.size(); ++i) estimate.Add(c.rows[i]);
      ADD_FAILURE() << "no error";
    } catch (const FloatingPointError& error) {
      EXPECT_STREQ(error.what(), "Floating point overflow");
    }
    for (; i < c.rows.size(); ++i) estimate.Count(c.rows[i]);
    const DiskRingResult result = estimate.UndefinedResult();
    EXPECT_TRUE(result.undefined);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.n, c.n);
    EXPECT_EQ(result.N, c.N);
    EXPECT_EQ(result.d, 0);
    EXPECT_EQ(result.p_faa, 0);
    EXPECT_FALSE(result.se_d.has_value());
  }
}

// The worked example by hand, with g = faa - pom and divisor count - 1:
//   disk: g = 8, 12 and nte = 1, 3: s2_g = (4 + 4) / 1 = 8, s2_nte = (1 + 1) / 1 = 2,
//         s_g.nte = ((-2)(-1) + 2 * 1) / 1 = 4;
//   ring: g = 17, 22 and nte = 5, 7: s2_g = (6.25 + 6.25) / 1 = 12.5, s2_nte = 2,
//         s_g.nte = ((-2.5)(-1) + 2.5 * 1) / 1 = 5;
//   n = N = 2: V(dG) = 12.5/2 + 8/2 = 10.25, V(dN) = 2/2 + 2/2 = 2, C = 5/2 + 4/2 = 4.5;
//   d = 2.375, dN = 4: se^2 = (10.25 - 2 * 2.375 * 4.5 + 2.375^2 * 2) / 4^2 = 0.15625 / 16 = 5/512.
// Rows on the line g = 3 + 2 nte in both zones fit d = 2 exactly: the bracket is 0, which is no
// more than its rounding, and se(d) is absent rather than 0.
TEST(DiskRingEstimate, StandardErrorOfHandComputedWindows) {
  const DiskRingResult example = EstimateDensity(0, 0, 1, 2, 1, kExampleRows);
  EXPECT_TRUE(example.passed);
  ASSERT_TRUE(example.se_d.has_value());
  EXPECT_DOUBLE_EQ(*example.se_d, std::sqrt(5.0 / 512));

  const std::vector<NeighbourRow> onALine = {
      {0, 0, 1, 15, 10}, {0.5, 0, 3, 19, 10}, {1.5, 0, 5, 23, 10}, {0, 1.8, 7, 27, 10}};
  const DiskRingResult line = EstimateDensity(0, 0, 1, 2, 1, onALine);
  EXPECT_EQ(line.d, 2);
  EXPECT_TRUE(line.passed);
  EXPECT_FALSE(line.se_d.has_value());
}

// A flat patch: every nte of disk and ring is 0.21, and the means differ only by the rounding of
// their sums (0.20999999999999999 against 0.21000000000000002), so d is about 6e15. The first row,
// beyond the outer radius, sets the shift of the spread sums at another nte, which leaves rounding
// in V(dN) and C(dG, dN); times d^2 it swamped V(dG), the bracket came out below zero and se(d)
// was 0. The point keeps its d and its pass; se(d) is absent, in either order of the zones' rows.
TEST(DiskRingEstimate, StandardErrorAbsentWhereDNIsRounding) {
  const NeighbourRow shift = {3, 0, 5.3, 100, 0};
  const std::vector<NeighbourRow> disk = {
      {0, 0, 0.21, 10.0, 0}, {0.5, 0, 0.21, 10.1, 0}, {0, 0.5, 0.21, 10.2, 0}};
  std::vector<NeighbourRow> ring;
  for (int i = 0; i < 5; ++i) {
    const double angle = 1.2566370614359172 * i;
    ring.push_back({1.5 * std::cos(angle), 1.5 * std::sin(angle), 0.21, 10.2 + 0.1 * (i % 3), 0});
  }
  const struct {
    const char* name;
    std::vector<NeighbourRow> rows;
  } cases[] = {
      {"shift, disk, ring", Appended(Appended({shift}, disk), ring)},
      {"shift, ring, disk", Appended(Appended({shift}, ring), disk)},
      {"no shift row", Appended(disk, ring)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskRingResult result = EstimateDensity(0, 0, 1, 2, 2, c.rows);
    EXPECT_TRUE(result.passed);
    EXPECT_NE(result.p_nte, result.P_nte);
    EXPECT_GT(std::fabs(result.d), 1e15);
    EXPECT_FALSE(result.se_d.has_value());
  }
}

TEST(DiskRingEstimate, StandardErrorAbsentWithoutTwoRowsPerZoneOrAPass) {
  const struct {
    const char* name;
    Settings settings;
    std::vector<NeighbourRow> rows;
    bool passed;
  } cases[] = {
      {"one row in the disk", {0, 0, 0, 2, 1}, kExampleRows, true},
      {"one row in the ring",
       {0, 0, 1, 2, 1},
       {{0, 0, 1, 10, 2}, {0.5, 0, 3, 14, 2}, {1.5, 0, 5, 20, 3}},
       true},
      {"minimum not reached", {0, 0, 1, 2, 3}, kExampleRows, false},
      // dG = 1 and dN = 2e-300 give d = 5e299, but the spread of g of 1e10 gives an se beyond a
      // double.
      {"not finite as a double",
       {0, 0, 1, 2, 1},
       {{0, 0, 0, -1e10, 0},
        {0.5, 0, 0, 1e10, 0},
        {1.5, 0, 2e-300, -1e10, 0},
        {0, 1.8, 2e-300, 1e10 + 2, 0}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings& s = c.settings;
    const DiskRingResult result =
        EstimateDensity(s.x, s.y, s.innerRadiusM, s.outerRadiusM, s.minCount, c.rows);
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_FALSE(result.se_d.has_value());
  }
}

// Windows of survey-like values (nte some hundred mGal varying by a few, x and y far from 0),
// against the plain formula on long double two-pass variances.
TEST(DiskRingEstimate, StandardErrorMatchesATwoPassComputation) {
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int window = 0; window < 200; ++window) {
    SCOPED_TRACE(window);
    const double x = 500000 + 1000 * unit(random);
    const double y = 5400000 + 1000 * unit(random);
    const int diskCount = 2 + static_cast<int>(unit(random) * 30);
    const int ringCount = 2 + static_cast<int>(unit(random) * 300);
    std::vector<NeighbourRow> rows;
    std::vector<NeighbourRow> zones[2];
    for (int i = 0; i < diskCount + ringCount; ++i) {
      const bool inDisk = i < diskCount;
      // Disk rows within 900 m, ring rows from 1100 m to 4900 m: no distance near a radius.
      const double distance = inDisk ? 900 * unit(random) : 1100 + 3800 * unit(random);
      const double angle = 6.283185307179586 * unit(random);
      const double nte = 300 + 5 * unit(random) + (inDisk ? 0 : 3);
      const NeighbourRow row{x + distance * std::cos(angle), y + distance * std::sin(angle), nte,
                             900 + 2.67 * nte + unit(random), 0.1 * unit(random)};
      rows.push_back(row);
      zones[inDisk ? 0 : 1].push_back(row);
    }
    std::shuffle(rows.begin(), rows.end(), random);
    const DiskRingResult result = EstimateDensity(x, y, 1000, 5000, 2, rows);
    ASSERT_EQ(result.n, diskCount);
    ASSERT_EQ(result.N, ringCount);

    long double shareG = 0;
    long double shareN = 0;
    long double shareC = 0;
    for (const auto& zone : zones) {
      const long double count = zone.size();
      long double meanG = 0;
      long double meanN = 0;
      for (const NeighbourRow& row : zone) {
        meanG += static_cast<long double>(row.faa) - row.pom;
        meanN += row.nte;
      }
      meanG /= count;
      meanN /= count;
      long double sumGG = 0;
      long double sumNN = 0;
      long double sumGN = 0;
      for (const NeighbourRow& row : zone) {
        const long double g = static_cast<long double>(row.faa) - row.pom - meanG;
        const long double nte = row.nte - meanN;
        sumGG += g * g;
        sumNN += nte * nte;
        sumGN += g * nte;
      }
      shareG += sumGG / (count - 1) / count;
      shareN += sumNN / (count - 1) / count;
      shareC += sumGN / (count - 1) / count;
    }
    const long double d = result.d;
    const long double deltaN = static_cast<long double>(result.P_nte) - result.p_nte;
    const double expected = static_cast<double>(
        std::sqrt(shareG - 2 * d * shareC + d * d * shareN) / std::fabs(deltaN));
    ASSERT_TRUE(result.se_d.has_value());
    // The estimate keeps its spread sums in double, and the bracket cancels V(dG) against
    // d^2 V(dN), here about a hundredfold: ten digits is what double sums can promise, far more
    // than an uncertainty means.
    EXPECT_NEAR(*result.se_d, expected, 1e-10 * expected);
  }
}
