#pragma once

#include <cstdint>
#include <span>

#include "density/disk_ring_result.h"
#include "points/point_record.h"

// Sorts the rows of one point's window into the disk (distance at most the inner radius) and
// the ring (beyond the inner, at most the outer radius) and averages them. Every named quantity
// is computed in long double and stored as a double; comparisons are made between stored doubles.
// Rows may be added one at a time as the window query delivers them.
class DiskRingEstimate {
 public:
  DiskRingEstimate(double x, double y, double innerRadiusM, double outerRadiusM,
                   std::int32_t minCount) noexcept;

  // Throws FloatingPointError "Floating point overflow" when a squared distance or a sum overflows.
  void Add(const NeighbourRow& row);

  // Zeros with the true counts when either zone holds fewer rows than the minimum count.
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

  double x_;
  double y_;
  std::int32_t minCount_;
  double innerSquaredLimit_;  // SquaredDistanceLimit of each radius
  double outerSquaredLimit_;
  Zone zones_[3];
};

// The largest squared distance (a double) whose distance, its square root in extended precision
// stored as a double, is at most `radiusM`; -1 for a negative radius. As that distance grows
// with the squared distance, a squared distance is at most the limit exactly when its distance
// is at most the radius.
double SquaredDistanceLimit(double radiusM);

// The whole estimate of one point over rows in their delivered order.
DiskRingResult EstimateDensity(double x, double y, double innerRadiusM, double outerRadiusM,
                               std::int32_t minCount, std::span<const NeighbourRow> rows);
