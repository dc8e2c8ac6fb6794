#include "density/disk_ring_estimate.h"

#include <cmath>
#include <limits>

#include "density/disk_ring_arithmetic.h"

// The extended arithmetic that defines the estimate: ReferenceAdd, and the zone and the sums
// that the fast paths (disk_ring_fast_sums.cpp) turn to where theirs could differ; the limits of
// the radii; the counting of a row alone.

using namespace disk_ring;

double SquaredDistanceLimit(double radiusM) {
  // No squared distance, not even 0, has a distance at most a negative radius.
  if (!(radiusM >= 0)) return -1;
  double limit = Store(static_cast<long double>(radiusM) * radiusM);
  if (std::isinf(limit)) limit = std::numeric_limits<double>::max();
  // StoredDistance is monotone, so the squared distances within the radius are those up to the
  // largest one within it, which lies within an ulp or two of the rounded square.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  while (StoredDistance(limit) > radiusM) limit = std::nextafter(limit, 0.0);
  while (limit < std::numeric_limits<double>::max() &&
         StoredDistance(std::nextafter(limit, kInfinity)) <= radiusM) {
    limit = std::nextafter(limit, kInfinity);
  }
  return limit;
}

void DiskRingEstimate::ReferenceAdd(const NeighbourRow& row) {
  const int zoneIndex = ReferenceZone(row);
  ReferenceSum(zoneIndex, row);
  AddSpread(spreads_[zoneIndex], row);
}

int DiskRingEstimate::ReferenceZone(const NeighbourRow& row) const {
  const long double dx = static_cast<long double>(x_) - row.x;
  const long double dy = static_cast<long double>(y_) - row.y;
  // The inputs are finite, so the extended intermediates cannot overflow: only the stores can.
  const double squaredDistance = Store(dx * dx + dy * dy);
  if (std::isinf(squaredDistance)) [[unlikely]]
    ThrowOverflow();

  // The ring takes a distance above the inner radius and at most the outer one, the disk a
  // distance at most the inner radius. No distance passes both tests, so one choice of zone
  // gives what the two tests give; with an inner radius at or beyond the outer one the ring
  // stays empty. The stored distance is at most a radius exactly when the squared distance is
  // at most that radius's limit, so its square root is never taken.
  return squaredDistance <= innerSquaredLimit_   ? kDisk
         : squaredDistance <= outerSquaredLimit_ ? kRing
                                                 : kOutside;
}

void DiskRingEstimate::ReferenceSum(int zoneIndex, const NeighbourRow& row) {
  Zone& zone = zones_[zoneIndex];
  const double nte = Store(static_cast<long double>(row.nte) + zone.nte);
  const double faa = Store(static_cast<long double>(row.faa) + zone.faa);
  const double pom = Store(static_cast<long double>(row.pom) + zone.pom);

  // A sum of finite values that comes out infinite has overflowed in this very addition. The row
  // that overflows is left out of the zone, so that Count can count it. The three tests are
  // combined without branches.
  const bool overflowed = static_cast<int>(std::isinf(nte)) | static_cast<int>(std::isinf(faa)) |
                          static_cast<int>(std::isinf(pom));
  if (overflowed & (zoneIndex != kOutside)) [[unlikely]]
    ThrowOverflow();
  zone.nte = nte;
  zone.faa = faa;
  zone.pom = pom;
  ++zone.count;
}

void DiskRingEstimate::Count(const NeighbourRow& row) noexcept {
  const long double dx = static_cast<long double>(x_) - row.x;
  const long double dy = static_cast<long double>(y_) - row.y;
  const long double squared = dx * dx + dy * dy;
  const double squaredDistance = Store(squared);
  int zoneIndex;
  if (!std::isinf(squaredDistance)) {
    zoneIndex = squaredDistance <= innerSquaredLimit_   ? kDisk
                : squaredDistance <= outerSquaredLimit_ ? kRing
                                                        : kOutside;
  } else {
    const long double distance = std::sqrt(squared);
    zoneIndex = distance <= innerRadiusM_ ? kDisk : distance <= outerRadiusM_ ? kRing : kOutside;
  }
  ++zones_[zoneIndex].count;
}

DiskRingResult DiskRingEstimate::UndefinedResult() const noexcept {
  DiskRingResult result;
  result.n = static_cast<std::int32_t>(zones_[kDisk].count);
  result.N = static_cast<std::int32_t>(zones_[kRing].count);
  result.undefined = true;
  return result;
}
