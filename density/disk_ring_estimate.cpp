#include "density/disk_ring_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "density/floating_point_error.h"

// A store of an extended value beyond the range of a double gives an infinity, never a trap:
// the overflow tests below rely on it.
static_assert(std::numeric_limits<double>::is_iec559);

namespace {

// Rounds an extended intermediate to the double it is stored as.
inline double Store(long double value) { return static_cast<double>(value); }

[[noreturn]] void ThrowOverflow() { throw FloatingPointError(kOverflowMessage); }

// A quotient stored as a double, with the arithmetic errors a trapping floating-point unit would
// raise: 0/0 is invalid, any other x/0 a division by zero, a result beyond a double an overflow.
// An underflowing quotient is no error; it becomes zero or a subnormal.
double StoredQuotient(long double numerator, long double denominator) {
  if (denominator == 0) {
    throw FloatingPointError(numerator == 0 ? kInvalidOperationMessage : kDivisionByZeroMessage);
  }
  const double quotient = Store(numerator / denominator);
  if (std::isinf(quotient)) ThrowOverflow();
  return quotient;
}

// The distance of a squared distance, as Add stores it.
inline double StoredDistance(double squaredDistance) {
  return Store(std::sqrt(static_cast<long double>(squaredDistance)));
}

}  // namespace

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

DiskRingEstimate::DiskRingEstimate(double x, double y, double innerRadiusM, double outerRadiusM,
                                   std::int32_t minCount) noexcept
    : x_(x),
      y_(y),
      minCount_(minCount),
      innerSquaredLimit_(SquaredDistanceLimit(innerRadiusM)),
      outerSquaredLimit_(SquaredDistanceLimit(outerRadiusM)) {}

void DiskRingEstimate::Add(const NeighbourRow& row) {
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
  const int zoneIndex = squaredDistance <= innerSquaredLimit_   ? kDisk
                        : squaredDistance <= outerSquaredLimit_ ? kRing
                                                                : kOutside;
  Zone& zone = zones_[zoneIndex];
  zone.nte = Store(static_cast<long double>(row.nte) + zone.nte);
  zone.faa = Store(static_cast<long double>(row.faa) + zone.faa);
  zone.pom = Store(static_cast<long double>(row.pom) + zone.pom);
  ++zone.count;

  // A sum of finite values that comes out infinite has overflowed in this very addition.
  const bool overflowed = std::isinf(zone.nte) | std::isinf(zone.faa) | std::isinf(zone.pom);
  if (overflowed & (zoneIndex != kOutside)) [[unlikely]]
    ThrowOverflow();

  AddSpread(spreads_[zoneIndex], row);
}

void DiskRingEstimate::AddSpread(ZoneSpread& spread, const NeighbourRow& row) {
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

DiskRingResult DiskRingEstimate::Finish() const {
  const Zone& disk = zones_[kDisk];
  const Zone& ring = zones_[kRing];
  DiskRingResult result;
  result.n = static_cast<std::int32_t>(disk.count);
  result.N = static_cast<std::int32_t>(ring.count);
  if (result.n < minCount_ || result.N < minCount_) return result;
  result.passed = true;

  // A zone without rows (possible only with a minimum count of 0 or less) has the sum 0 and the
  // count 0: its mean is 0/0.
  result.p_nte = StoredQuotient(disk.nte, disk.count);
  result.p_faa = StoredQuotient(disk.faa, disk.count);
  result.p_pom = StoredQuotient(disk.pom, disk.count);
  result.P_nte = StoredQuotient(ring.nte, ring.count);
  result.P_faa = StoredQuotient(ring.faa, ring.count);
  result.P_pom = StoredQuotient(ring.pom, ring.count);

  const long double numerator = (static_cast<long double>(result.P_faa) - result.p_faa) -
                                (static_cast<long double>(result.P_pom) - result.p_pom);
  // The difference of two doubles is 0 in extended precision exactly when they are equal.
  const long double denominator = static_cast<long double>(result.P_nte) - result.p_nte;
  result.d = StoredQuotient(numerator, denominator);
  result.se_d = StandardError(result);
  return result;
}

std::optional<double> DiskRingEstimate::StandardError(const DiskRingResult& result) const {
  if (!result.passed || result.n < 2 || result.N < 2) return std::nullopt;

  // One zone's share of V(dG), V(dN) and C(dG, dN): its variances and covariance divided by its
  // count. A variance below zero is rounding of a value at zero.
  struct Share {
    long double g, nte, gNte;
  };
  const auto share = [](const ZoneSpread& zone, std::int32_t zoneCount) {
    const long double count = zoneCount;
    const long double scale = 1 / ((count - 1) * count);
    return Share{std::max(zone.gg - zone.g * zone.g / count, 0.0L) * scale,
                 std::max(zone.nteNte - zone.nte * zone.nte / count, 0.0L) * scale,
                 (zone.gNte - zone.g * zone.nte / count) * scale};
  };
  const Share disk = share(spreads_[kDisk], result.n);
  const Share ring = share(spreads_[kRing], result.N);
  const long double varianceG = ring.g + disk.g;
  const long double varianceN = ring.nte + disk.nte;
  const long double covariance = ring.gNte + disk.gNte;
  const long double d = result.d;
  const long double deltaN = static_cast<long double>(result.P_nte) - result.p_nte;
  const long double bracket = std::max(varianceG - 2 * d * covariance + d * d * varianceN, 0.0L);
  const double se = Store(std::sqrt(bracket) / std::fabs(deltaN));
  if (!std::isfinite(se)) return std::nullopt;
  return se;
}

DiskRingResult EstimateDensity(double x, double y, double innerRadiusM, double outerRadiusM,
                               std::int32_t minCount, std::span<const NeighbourRow> rows) {
  DiskRingEstimate estimate(x, y, innerRadiusM, outerRadiusM, minCount);
  for (const NeighbourRow& row : rows) estimate.Add(row);
  return estimate.Finish();
}
