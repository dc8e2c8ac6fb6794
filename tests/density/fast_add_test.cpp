// Add works in double arithmetic and falls back to extended arithmetic where
// the two could differ; ReferenceAdd works in extended arithmetic throughout.
// Both engines call Add, so only these tests compare the two: after every row,
// the whole result (the seven doubles bit for bit, n, N, passed and se(d)) or
// the error and the row that raised it. AddRows, the index engine's Add of a
// whole window, is held to the same results after its last row, given the
// rows at once or in two parts.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "density/disk_ring_estimate.h"
#include "density/disk_ring_wide_sums.h"
#include "density/floating_point_error.h"

namespace {

struct Settings {
  double x, y, innerRadiusM, outerRadiusM;
  std::int32_t minCount;
};

// What an estimate gave after each row: Finish's result or error, and the error
// of a row.
struct Outcome {
  std::vector<std::string> steps;
  std::size_t rowsAdded = 0;
  std::string addError;
};

std::string Bits(double value) { return std::to_string(std::bit_cast<std::uint64_t>(value)); }

std::string Describe(const DiskRingEstimate& estimate) {
  try {
    const DiskRingResult r = estimate.Finish();
    std::string text;
    for (const double value : {r.p_nte, r.p_faa, r.p_pom, r.P_nte, r.P_faa, r.P_pom, r.d}) {
      text += Bits(value) + " ";
    }
    text += std::to_string(r.n) + " " + std::to_string(r.N) + " " + (r.passed ? "1 " : "0 ");
    text += r.se_d ? Bits(*r.se_d) : "none";
    return text;
  } catch (const FloatingPointError& error) {
    return error.what();
  }
}

Outcome Run(const Settings& s, const std::vector<NeighbourRow>& rows, bool reference) {
  DiskRingEstimate estimate(s.x, s.y, s.innerRadiusM, s.outerRadiusM, s.minCount);
  Outcome outcome;
  for (const NeighbourRow& row : rows) {
    try {
      if (reference) {
        estimate.ReferenceAdd(row);
      } else {
        estimate.Add(row);
      }
    } catch (const FloatingPointError& error) {
      outcome.addError = error.what();
      return outcome;
    }
    ++outcome.rowsAdded;
    outcome.steps.push_back(Describe(estimate));
  }
  return outcome;
}

// AddRows over the rows, given in two calls split at `split`: the result or the
// error.
std::string RunRows(const Settings& s, const std::vector<NeighbourRow>& rows, std::size_t split) {
  DiskRingEstimate estimate(s.x, s.y, s.innerRadiusM, s.outerRadiusM, s.minCount);
  std::vector<const NeighbourRow*> pointers;
  for (const NeighbourRow& row : rows) pointers.push_back(&row);
  std::vector<const NeighbourRow*> scratch;
  const std::span<const NeighbourRow* const> all(pointers);
  try {
    estimate.AddRows(all.first(split), scratch);
    estimate.AddRows(all.subspan(split), scratch);
  } catch (const FloatingPointError& error) {
    return error.what();
  }
  return Describe(estimate);
}

// Add and ReferenceAdd agree after every row, and AddRows after the last;
// returns the reference's outcome.
Outcome ExpectSame(const Settings& s, const std::vector<NeighbourRow>& rows) {
  const Outcome fast = Run(s, rows, false);
  const Outcome reference = Run(s, rows, true);
  DiskRingEstimate empty(s.x, s.y, s.innerRadiusM, s.outerRadiusM, s.minCount);
  const std::string last = !reference.addError.empty() ? reference.addError
                           : reference.steps.empty()   ? Describe(empty)
                                                       : reference.steps.back();
  // The two-lane sums, and the four-lane ones where the processor has them.
  const bool wideAvailable = wideDiskRingSums;
  for (const bool wide : {false, wideAvailable}) {
    wideDiskRingSums = wide;
    EXPECT_EQ(RunRows(s, rows, rows.size()), last) << "AddRows of the whole window, wide " << wide;
    EXPECT_EQ(RunRows(s, rows, rows.size() / 2), last) << "AddRows in two parts, wide " << wide;
  }
  wideDiskRingSums = wideAvailable;
  EXPECT_EQ(fast.rowsAdded, reference.rowsAdded);
  EXPECT_EQ(fast.addError, reference.addError);
  EXPECT_EQ(fast.steps.size(), reference.steps.size());
  for (std::size_t i = 0; i < fast.steps.size() && i < reference.steps.size(); ++i) {
    if (fast.steps[i] != reference.steps[i]) {
      ADD_FAILURE() << "after row " << i << ": " << fast.steps[i] << " instead of "
                    << reference.steps[i];
      break;
    }
  }
  return reference;
}

// The sum as the estimate defines it and as plain double arithmetic gives it.
double ExtendedSum(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) + b);
}

// The spacing of the doubles above |s|.
double UlpAbove(double s) {
  const double magnitude = std::fabs(s);
  return std::nextafter(magnitude, DBL_MAX) - magnitude;
}

// A row in the ring of Settings kUnit (point 0, 0, radii 1 and 2) and rows in
// its disk.
constexpr Settings kUnit{0, 0, 1, 2, 1};
NeighbourRow RingRow() { return {1.5, 0, 3, 5, 7}; }
NeighbourRow DiskRow(double nte, double faa, double pom) { return {0, 0, nte, faa, pom}; }

}  // namespace

TEST(FastAdd, SumsThatDoubleRoundingChangesTakeTheExtendedSum) {
  const double a52 = 0x1p-52;
  // Exact midpoints, which both roundings take alike, come in
  // SumsNearMidpoints...
  const struct {
    double sum, value;
  } cases[] = {
      {1.0, 0x1p-53 + 0x1p-65},            // extended 1, double 1 + 2^-52
      {-1.0, -(0x1p-53 + 0x1p-65)},        // mirrored in sign
      {1.0, -(0x1p-54 + 0x1p-66)},         // below a power of two, a quarter ulp away
      {-1.0, 0x1p-54 + 0x1p-66},           //
      {1 + a52, 0x1p-53 - 0x1p-65},        // up to an even neighbour
      {-(1 + a52), -(0x1p-53 - 0x1p-65)},  //
      {0x1p1000, 0x1p947 + 0x1p935},       // huge
      {0x1p-1000, 0x1p-1053 + 0x1p-1065},  // tiny, still normal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case does differ: otherwise it would test nothing.
    ASSERT_NE(ExtendedSum(c.sum, c.value), c.sum + c.value);
    for (const int column : {0, 1, 2}) {
      NeighbourRow first = DiskRow(1, 1, 1);
      NeighbourRow second = DiskRow(1, 1, 1);
      (&first.nte)[column] = c.sum;
      (&second.nte)[column] = c.value;
      ExpectSame(kUnit, {RingRow(), first, second});
    }
  }
}

TEST(FastAdd, SumsNearMidpointsAndOverManyMagnitudes) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> nudge(-4, 4);
  std::uniform_int_distribution<int> nudgeScale(9, 14);
  for (int window = 0; window < 300; ++window) {
    std::vector<NeighbourRow> rows = {RingRow()};
    double sums[3] = {0, 0, 0};
    for (int i = 0; i < 120; ++i) {
      NeighbourRow row = DiskRow(0, 0, 0);
      for (int column = 0; column < 3; ++column) {
        const double sign = unit(random) < 0.5 ? -1 : 1;
        double value = 0;
        switch (kind(random)) {
          case 0:  // any magnitude
            value = sign * unit(random) * std::ldexp(1.0, exponent(random));
            break;
          case 1:  // like survey values
            value = sign * std::round(unit(random) * 1e5) / 1000;
            break;
          case 2:
          case 3: {  // an exact sum near a midpoint above or below the sum
            const double s = sums[column];
            const double h = (sign > 0 || std::fabs(s) != std::ldexp(1.0, std::ilogb(s)))
                                 ? UlpAbove(s) / 2
                                 : UlpAbove(s) / 4;
            value = sign * h + nudge(random) * std::ldexp(h, -nudgeScale(random));
            // Big values too, where the sum's own bits decide.
            if (unit(random) < 0.3) value += sign * std::ldexp(std::fabs(s), -nudge(random) - 5);
            break;
          }
          case 4:  // back to a small sum
            value = -sums[column] + sign * unit(random);
            break;
          default:
            value = sign * std::ldexp(1.0, exponent(random));
        }
        if (value == 0 || !std::isfinite(value)) value = 1;
        (&row.nte)[column] = value;
        sums[column] = ExtendedSum(value, sums[column]);
      }
      rows.push_back(row);
    }
    ExpectSame(kUnit, rows);
    if (HasFailure()) return;
  }
}

TEST(FastAdd, RowsOnAndNearBothRadii) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> unit(0, 1);
  const double centres[][2] = {{0, 0}, {512345.678, 5412345.678}, {-3.25e7, 1e-3}};
  const double radii[][2] = {
      {1000, 5000}, {0.1, 0.3},     {1234.5678, 1234.5678}, {5000, 1000},   {0, 5000}, {-1, 5000},
      {-0.0, 0},    {1e-3, 1e-160}, {1e-160, 1e-150},       {1e150, 1e154}, {7, 1e300}};
  for (const auto& centre : centres) {
    for (const auto& radius : radii) {
      const Settings settings{centre[0], centre[1], radius[0], radius[1], 1};
      SCOPED_TRACE(std::to_string(radius[0]) + " " + std::to_string(radius[1]));
      std::vector<NeighbourRow> rows;
      for (const double r : radius) {
        const double limit = std::max(SquaredDistanceLimit(r), 0.0);
        for (const double square : {limit, std::nextafter(limit, 0.0), std::nextafter(limit, 1e300),
                                    limit * (1 + 0x1p-47), limit * (1 - 0x1p-47)}) {
          if (!std::isfinite(square)) continue;
          const double offset = std::sqrt(square);
          for (int k = -6; k <= 6; ++k) {
            const double d = offset + k * offset * 0x1p-53;
            const double angle = unit(random) * 6.283185307179586;
            const double value = unit(random) * 100;
            rows.push_back({centre[0] + d, centre[1], value, 2 * value, 1});
            rows.push_back({centre[0], centre[1] - d, value, 3 * value, 2});
            rows.push_back({centre[0] + d * std::cos(angle), centre[1] + d * std::sin(angle), value,
                            value, -1});
          }
        }
      }
      ExpectSame(settings, rows);
    }
  }
}

TEST(FastAdd, OverflowsAtTheSameRow) {
  const double huge = 1e154;
  // A squared distance beyond a double, in the middle of ordinary rows.
  ExpectSame({0, 0, 1e300, 1e300, 1},
             {{0, 0, 1, 1, 1}, {2e150, 0, 1, 1, 1}, {huge, huge, 1, 1, 1}, {1, 1, 1, 1, 1}});
  ExpectSame({-DBL_MAX, 0, 1, 2, 1}, {{0, 0, 1, 1, 1}, {DBL_MAX, 0, 1, 1, 1}});
  // Sums beyond a double in the disk and in the ring, and none in the outside
  // zone.
  for (const int column : {0, 1, 2}) {
    for (const double x : {0.0, 1.5, 3.0}) {
      for (const double sign : {1.0, -1.0}) {
        NeighbourRow row{x, 0, 1, 1, 1};
        (&row.nte)[column] = sign * DBL_MAX * 0.75;
        const Outcome outcome = ExpectSame(kUnit, {RingRow(), DiskRow(1, 1, 1), row, row, row});
        EXPECT_EQ(outcome.addError, x == 3.0 ? "" : kOverflowMessage);
      }
    }
  }
}

TEST(FastAdd, TinyAndHugeDistancesAndValues) {
  const double tiny = DBL_TRUE_MIN;
  ExpectSame({0, 0, 1e-160, 1e-150, 1}, {{1e-161, 0, 1, 1, 1},
                                         {1e-162, 1e-162, 2, 2, 2},
                                         {tiny, 0, 3, 3, 3},
                                         {1e-155, 0, 4, 4, 4},
                                         {1e-150, 0, 5, 5, 5},
                                         {0, 0, tiny, -tiny, DBL_MIN}});
  ExpectSame({1e300, -1e300, 1e153, 1e154, 1}, {{1e300, -1e300, 1, 1, 1},
                                                {1e300 + 1e153, -1e300, 2, 2, 2},
                                                {1e300 - 9e153, -1e300 + 1e153, 3, 3, 3},
                                                {1e300, -1e300, 1e300, 1e-300, -1e300}});
}

// Windows like a survey's: the rows of a square around the point, with values
// of a few decimals, and the point's own row.
TEST(FastAdd, SurveyLikeWindows) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int window = 0; window < 40; ++window) {
    const double x = std::round(500000 + 50000 * unit(random));
    const double y = std::round((5400000 + 50000 * unit(random)) * 10) / 10;
    std::vector<NeighbourRow> rows;
    for (int i = 0; i < 720; ++i) {
      const double nte = std::round((300 + 200 * unit(random)) * 100) / 100;
      NeighbourRow row{std::round((x - 5000 + 10000 * unit(random)) * 10) / 10,
                       std::round((y - 5000 + 10000 * unit(random)) * 10) / 10, nte,
                       std::round((2.67 * nte * 0.1 - 30 + unit(random)) * 100) / 100,
                       std::round((0.2 * unit(random) - 0.1) * 1000) / 1000};
      // Some rows on a 100 m grid around the point, on both radii among them.
      if (i % 7 == 0) {
        row.x = x + 100 * std::round(100 * unit(random) - 50);
        row.y = y + 100 * std::round(100 * unit(random) - 50);
      }
      if (i == 300) row = {x, y, nte, 1, 1};
      rows.push_back(row);
    }
    rows.push_back({x + 1000, y, 1, 2, 3});
    rows.push_back({x, y - 5000, 1, 2, 3});
    rows.push_back({x + 3000, y + 4000, 1, 2, 3});
    rows.push_back({x + 600, y + 800, 1, 2, 3});
    ExpectSame({x, y, 1000, 5000, 5}, rows);
  }
}
