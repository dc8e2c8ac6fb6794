#include "density/disk_ring_estimate.h"

#include <bit>
#include <cstddef>

#include "density/disk_ring_arithmetic.h"
#include "density/disk_ring_lanes.h"
#include "density/disk_ring_wide_sums.h"

// The fast paths: Add, and AddRows with its two-lane sums (SumZone), in double arithmetic. The
// four-lane sums are in disk_ring_wide_sums.cpp, the extended arithmetic that both reproduce in
// disk_ring_estimate.cpp, the means, d and the standard error in disk_ring_standard_error.cpp.

using namespace disk_ring;

namespace {

// Add's double arithmetic and why it gives the extended results; the sums' part is with
// DoubleSums (density/disk_ring_lanes.h).
//
// Squared distance. With a = x - row x and b = y - row y exact and u = 2^-53, the double
// computation q = fl(fl(fl(a)^2) + fl(fl(b)^2)) makes four roundings of relative error at most u
// on a sum of two non-negative terms, so |q - D| <= ((1 + u)^4 - 1) D, D = a^2 + b^2, plus at
// most 2^-1074 from terms that fall below the normal range. The extended computation makes four
// roundings of at most 2^-64 and the store one of u, so the stored squared distance S is within
// (u + 4.001 * 2^-64) D of D. Together |q - S| <= 2^-50.6 D + 2^-1074, and for q in
// [kFastSquaredMin, kFastSquaredMax] (where D is normal, S too, and no double overflowed) that is
// below 2^-48 q, four times less than Add assumes. A limit L's bounds L (1 -+ 2^-46), rounded,
// lie more than 2^-47 L from L when L is normal; then q <= L (1 - 2^-46) gives S <= L and
// q >= L (1 + 2^-46) gives S > L. A limit of 0 or -1 (a negative radius) has both bounds at most
// 0, so every q in the range is above it, as S is. A subnormal limit lies far below every q in
// the range and below S. NaN coordinates fail the range test.
constexpr double kFastSquaredMin = 0x1p-960;
constexpr double kFastSquaredMax = 0x1p960;
constexpr double kLimitMargin = 0x1p-46;

}  // namespace

DiskRingEstimate::DiskRingEstimate(double x, double y, double innerRadiusM, double outerRadiusM,
                                   std::int32_t minCount) noexcept
    : x_(x),
      y_(y),
      minCount_(minCount),
      innerRadiusM_(innerRadiusM),
      outerRadiusM_(outerRadiusM),
      innerSquaredLimit_(SquaredDistanceLimit(innerRadiusM)),
      outerSquaredLimit_(SquaredDistanceLimit(outerRadiusM)),
      lowerBounds_{innerSquaredLimit_ * (1 - kLimitMargin),
                   outerSquaredLimit_ * (1 - kLimitMargin)},
      upperBounds_{innerSquaredLimit_ * (1 + kLimitMargin),
                   outerSquaredLimit_ * (1 + kLimitMargin)} {}

void DiskRingEstimate::Add(const NeighbourRow& row) {
  const double dx = x_ - row.x;
  const double dy = y_ - row.y;
  const double q = dx * dx + dy * dy;
  // The bounds, the range and their proof are above with kFastSquaredMin. Both limits are
  // compared at once, lane 0 the inner, lane 1 the outer one; a NaN q is out of range (its bits
  // lie above those of an infinity).
  const Lanes qq = BothLanes(q);
  const Lanes lower = LoadLanes(lowerBounds_);
  const int inBand = Greater(qq, lower) & Less(qq, LoadLanes(upperBounds_));
  constexpr std::uint64_t kRangeStart = std::bit_cast<std::uint64_t>(kFastSquaredMin);
  constexpr std::uint64_t kRangeSize = std::bit_cast<std::uint64_t>(kFastSquaredMax) - kRangeStart;
  const bool outOfRange = std::bit_cast<std::uint64_t>(q) - kRangeStart > kRangeSize;
  // The zone from the two tests q <= lower bound by a table rather than by branches, which would
  // guess wrong on a quarter of the rows: neither gives kOutside, the inner one kDisk, the outer
  // one alone kRing. Two bits for each of the four cases.
  const int within = LessOrEqual(qq, lower);
  constexpr int kZoneTable = kOutside | kDisk << 2 | kRing << 4 | kDisk << 6;
  int zoneIndex = (kZoneTable >> (2 * within)) & 3;
  if ((inBand != 0) | outOfRange) [[unlikely]]
    zoneIndex = ReferenceZone(row);
  Zone& zone = zones_[zoneIndex];
  // nte and faa are added as one pair, of the row and of the zone alike.
  static_assert(offsetof(NeighbourRow, faa) == offsetof(NeighbourRow, nte) + sizeof(double));
  static_assert(offsetof(Zone, faa) == offsetof(Zone, nte) + sizeof(double));
  int unsureNteFaa;
  int unsurePom;
  const Lanes nteFaa = DoubleSums(LoadLanes(&row.nte), LoadLanes(&zone.nte), unsureNteFaa);
  const Lanes pom = DoubleSums(LoadLane0(&row.pom), LoadLane0(&zone.pom), unsurePom);
  if ((unsureNteFaa | unsurePom) == 0) [[likely]] {
    StoreLanes(&zone.nte, nteFaa);
    StoreLane0(&zone.pom, pom);
    ++zone.count;
  } else {
    ReferenceSum(zoneIndex, row);
  }
  AddSpread(spreads_[zoneIndex], row);
}

void DiskRingEstimate::AddRows(std::span<const NeighbourRow* const> rows,
                               std::vector<const NeighbourRow*>& scratch) {
  if (rows.empty()) return;
  if (!shifted_) {
    // AddSpread's shift: the first row of the estimate, whatever its zone.
    shifted_ = true;
    g0_ = rows[0]->faa - rows[0]->pom;
    nte0_ = rows[0]->nte;
  }
  // The rows of the disk from the front of `scratch`, those of the ring from its middle. Each row
  // is written to both places and counted in its own zone's, so no branch guesses the zone.
  const std::size_t count = rows.size();
  if (scratch.size() < 2 * count) scratch.resize(2 * count);
  const NeighbourRow** const disk = scratch.data();
  const NeighbourRow** const ring = disk + count;
  std::size_t diskCount = 0;
  std::size_t ringCount = 0;
  const Lanes lower = LoadLanes(lowerBounds_);
  const Lanes upper = LoadLanes(upperBounds_);
  // The rows may lie anywhere in memory: asking for a row a few rows ahead hides most of the wait.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(rows[i + kAhead]);
    const NeighbourRow* const row = rows[i];
    // Add's zone test: see there.
    const double dx = x_ - row->x;
    const double dy = y_ - row->y;
    const double q = dx * dx + dy * dy;
    const Lanes qq = BothLanes(q);
    // Bit 0: within the inner limit, the disk; bit 1 alone: within the outer one only, the ring.
    int within = LessOrEqual(qq, lower);
    // Above the lower bound is not within it, but for a NaN q, which fails the range test anyway.
    const int inBand = Less(qq, upper) & ~within;
    constexpr std::uint64_t kRangeStart = std::bit_cast<std::uint64_t>(kFastSquaredMin);
    constexpr std::uint64_t kRangeSize =
        std::bit_cast<std::uint64_t>(kFastSquaredMax) - kRangeStart;
    const bool outOfRange = std::bit_cast<std::uint64_t>(q) - kRangeStart > kRangeSize;
    if ((inBand != 0) | outOfRange) [[unlikely]] {
      const int zoneIndex = ReferenceZone(*row);
      within = zoneIndex == kDisk ? 1 : zoneIndex == kRing ? 2 : 0;
    }
    disk[diskCount] = row;
    ring[ringCount] = row;
    diskCount += static_cast<std::size_t>(within & 1);
    ringCount += static_cast<std::size_t>((within >> 1) & ~within & 1);
  }
#if TOVREL_ESTIMATE_SSE2
  if (wideDiskRingSums) {
    SumZoneWide(kDisk, disk, diskCount);
    SumZoneWide(kRing, ring, ringCount);
    return;
  }
#endif
  SumZone(kDisk, disk, diskCount);
  SumZone(kRing, ring, ringCount);
}

void DiskRingEstimate::SumZone(int zoneIndex, const NeighbourRow* const* rows, std::size_t count) {
  Zone& zone = zones_[zoneIndex];
  ZoneSpread& spread = spreads_[zoneIndex];
  // Add's sums and AddSpread's, operation by operation: nte and faa as one pair, pom in lane 0;
  // the spread's (g, nte) and their squares as pairs, and the product in lane 0.
  static_assert(offsetof(ZoneSpread, nte) == offsetof(ZoneSpread, g) + sizeof(double));
  static_assert(offsetof(ZoneSpread, nteNte) == offsetof(ZoneSpread, gg) + sizeof(double));
  Lanes nteFaa = LoadLanes(&zone.nte);
  Lanes pom = LoadLane0(&zone.pom);
  Lanes spreadSums = LoadLanes(&spread.g);
  Lanes spreadSquares = LoadLanes(&spread.gg);
  Lanes spreadProduct = LoadLane0(&spread.gNte);
  const Lanes shift = TwoLanes(g0_, nte0_);
  for (std::size_t i = 0; i < count; ++i) {
    const NeighbourRow& row = *rows[i];
    int unsureNteFaa;
    int unsurePom;
    const Lanes nextNteFaa = DoubleSums(LoadLanes(&row.nte), nteFaa, unsureNteFaa);
    const Lanes nextPom = DoubleSums(LoadLane0(&row.pom), pom, unsurePom);
    if ((unsureNteFaa | unsurePom) == 0) [[likely]] {
      nteFaa = nextNteFaa;
      pom = nextPom;
    } else {
      // ReferenceSum's sums; the zone is the disk or the ring, where an overflow is an error.
      double sums[3];
      StoreLanes(sums, nteFaa);
      StoreLane0(sums + 2, pom);
      for (int q = 0; q < 3; ++q) {
        sums[q] = Store(static_cast<long double>((&row.nte)[q]) + sums[q]);
        if (std::isinf(sums[q])) ThrowOverflow();
      }
      nteFaa = LoadLanes(sums);
      pom = LoadLane0(sums + 2);
    }
    const Lanes deltas = TwoLanes(row.faa - row.pom, row.nte) - shift;  // dg, dnte
    spreadSums = spreadSums + deltas;
    spreadSquares = spreadSquares + deltas * deltas;
    spreadProduct = spreadProduct + deltas * SwappedLanes(deltas);
  }
  StoreLanes(&zone.nte, nteFaa);
  StoreLane0(&zone.pom, pom);
  zone.count += static_cast<std::uint32_t>(count);
  StoreLanes(&spread.g, spreadSums);
  StoreLanes(&spread.gg, spreadSquares);
  StoreLane0(&spread.gNte, spreadProduct);
}

DiskRingResult EstimateDensity(double x, double y, double innerRadiusM, double outerRadiusM,
                               std::int32_t minCount, std::span<const NeighbourRow> rows) {
  DiskRingEstimate estimate(x, y, innerRadiusM, outerRadiusM, minCount);
  for (const NeighbourRow& row : rows) estimate.Add(row);
  return estimate.Finish();
}
