#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "points/point_record.h"
#include "results/disk_ring_result.h"

// Sorts the rows of one point's window into the disk (distance at most the inner radius) and
// the ring (beyond the inner, at most the outer radius) and averages them. Every named quantity
// is computed in long double and stored as a double; comparisons are made between stored doubles.
// Rows may be added one at a time as the window query delivers them.
//
// Beside the means it gives the standard error of d. With g = faa - pom, d is
// (mean_ring(g) - mean_disk(g)) / dN with dN = P_nte - p_nte. Taking the two zones as independent
// samples, the delta method for a ratio gives
//   se(d)^2 = [V(dG) - 2 d C(dG, dN) + d^2 V(dN)] / dN^2,
//   V(dG) = s2_g,ring / N + s2_g,disk / n,   V(dN) = s2_nte,ring / N + s2_nte,disk / n,
//   C(dG, dN) = s_g.nte,ring / N + s_g.nte,disk / n,
// where s2 and s are a zone's sample variances and covariance (divisor count - 1). The bracket is
// the variance of the difference of the zones' means of the residual g - d nte, never below zero
// in exact arithmetic. se(d) is absent, never 0, when the point fails its minimum, when n or N is
// below 2, when it is not finite or not above 0 as a double, and where it would be rounding: where
// the bracket's terms cancel to less than ten times the bound of their rounding error, or dN is
// no more than ten times the bound of the rounding of the zones' means of nte (a flat patch of
// equal nte). The point keeps its d and its status; only se(d) is missing. A present se(d) is
// right to about 15 % whatever the rounding (the bracket to a tenth, dN to a tenth).
// Neighbouring survey values are correlated in space, not independent, so se(d) is a lower bound
// of the true uncertainty. The sums it needs are kept apart from the sums of the means and never
// change the means, d, n or N.
class DiskRingEstimate {
 public:
  DiskRingEstimate(double x, double y, double innerRadiusM, double outerRadiusM,
                   std::int32_t minCount) noexcept;

  // Throws FloatingPointError "Floating point overflow" when a squared distance or a sum overflows.
  // Works in double arithmetic and turns to ReferenceAdd's extended arithmetic for the few rows
  // where the double results could differ from it, so that it gives the same doubles, zones and
  // errors as ReferenceAdd, bit for bit.
  void Add(const NeighbourRow& row);

  // Add of every row of `rows` in their order, with the same zones, sums and spread bit for bit,
  // in about half of Add's instructions per row: every row is zoned first, then each zone's rows
  // are summed in their order with the sums held in registers, and rows beyond the outer radius
  // are not looked at again. Throws FloatingPointError "Floating point overflow" when Add would
  // throw for one of the rows, though not necessarily at the same row: the estimate is then of no
  // further use, and a caller that needs the counts of the rows added starts again with Add and
  // Count. `scratch` is working storage, reused from window to window.
  void AddRows(std::span<const NeighbourRow* const> rows,
               std::vector<const NeighbourRow*>& scratch);

  // Add in extended arithmetic throughout: every intermediate in long double, every sum and
  // squared distance stored as a double. Several times slower than Add; kept as the definition
  // that Add is tested against.
  void ReferenceAdd(const NeighbourRow& row);

  // Counts the row in its zone and nothing else; never throws. For a run that goes on after an
  // arithmetic error of this estimate: a row whose Add threw is in no zone, so Count after it
  // gives the zones' true counts. A squared distance beyond the double range is zoned by its
  // distance in extended arithmetic.
  void Count(const NeighbourRow& row) noexcept;

  // Zeros with the counts so far, `passed` false and `undefined` set: the result of a point whose
  // estimate raised an arithmetic error.
  DiskRingResult UndefinedResult() const noexcept;

  // Zeros with the true counts, `passed` false and no se_d when either zone holds fewer rows than
  // the minimum count.
  // Throws FloatingPointError for 0/0 means, a zero denominator of d, or an overflowing d.
  DiskRingResult Finish() const;

 private:
  // The running sums of one zone. The third zone takes the rows beyond the outer radius so that
  // Add needs no branch to drop them; it is never read, and its sums may grow without limit.
  struct Zone {
    double nte = 0;
    double faa = 0;
    double pom = 0;
    std::uint32_t count = 0;
  };
  enum ZoneIndex { kDisk = 0, kRing = 1, kOutside = 2 };

  // The sums of one zone for the standard error of d, shifted by the first row of the estimate
  // (g0, nte0): the sums of g - g0 and nte - nte0, of their squares and of their product. The
  // shift keeps the variances free of cancellation when the values lie far from 0 but close
  // together (nte of some hundred mGal varying by a few), so double sums carry the spread to far
  // more digits than an uncertainty needs, at a tenth of the cost of extended ones on the hot
  // path. A square beyond the double range makes se(d) absent, never wrong. Unlike Welford's
  // updates, a row costs no division.
  struct ZoneSpread {
    double g = 0;
    double nte = 0;
    double gg = 0;
    double nteNte = 0;
    double gNte = 0;
  };
  int ReferenceZone(const NeighbourRow& row) const;
  // AddRows' sums of one zone over its rows, in their order.
  void SumZone(int zoneIndex, const NeighbourRow* const* rows, std::size_t count);
  // SumZone with the sums of a row in one four-lane AVX register; only where wideDiskRingSums
  // holds (density/disk_ring_wide_sums.h).
  void SumZoneWide(int zoneIndex, const NeighbourRow* const* rows, std::size_t count);
  void ReferenceSum(int zoneIndex, const NeighbourRow& row);
  // The spread sums of one row, the same on every path; here, so that Add, which runs it on
  // every row, has it inline.
  void AddSpread(ZoneSpread& spread, const NeighbourRow& row) {
    const double g = row.faa - row.pom;
    if (!shifted_) [[unlikely]] {
      shifted_ = true;
      g0_ = g;
      nte0_ = row.nte;
    }
    const double dg = g - g0_;
    const double dnte = row.nte - nte0_;
    spread.g += dg;
    spread.nte += dnte;
    spread.gg += dg * dg;
    spread.nteNte += dnte * dnte;
    spread.gNte += dg * dnte;
  }
  std::optional<double> StandardError(const DiskRingResult& result) const;

  double x_;
  double y_;
  std::int32_t minCount_;
  double innerRadiusM_;
  double outerRadiusM_;
  double innerSquaredLimit_;  // SquaredDistanceLimit of each radius
  double outerSquaredLimit_;
  // Add's squared distance in double decides the zone alone when it lies at most the lower or
  // at least the upper bound of each limit, and within the range where its error bound holds.
  // Index 0 for the inner, 1 for the outer limit.
  double lowerBounds_[2];
  double upperBounds_[2];
  Zone zones_[3];
  bool shifted_ = false;  // g0_ and nte0_ are taken
  double g0_ = 0;
  double nte0_ = 0;
  ZoneSpread spreads_[3];  // indexed like zones_
};

// The largest squared distance (a double) whose distance, its square root in extended precision
// stored as a double, is at most `radiusM`; -1 for a negative radius. As that distance grows
// with the squared distance, a squared distance is at most the limit exactly when its distance
// is at most the radius.
double SquaredDistanceLimit(double radiusM);

// The whole estimate of one point over rows in their delivered order.
DiskRingResult EstimateDensity(double x, double y, double innerRadiusM, double outerRadiusM,
                               std::int32_t minCount, std::span<const NeighbourRow> rows);
