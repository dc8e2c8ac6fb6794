#include "density/disk_ring_estimate.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "density/floating_point_error.h"

// Add's double paths give ReferenceAdd's results bit for bit only under the arithmetic that their
// proofs below assume; a build that breaks an assumption stops here rather than write other digits.
#if defined(__FAST_MATH__)
#error "Add's bit-identity with ReferenceAdd needs IEEE arithmetic: build without -ffast-math"
#endif
// A store of an extended value beyond the range of a double gives an infinity, never a trap:
// the overflow tests below rely on it.
static_assert(std::numeric_limits<double>::is_iec559);
// The extended type is x87's: a 64-bit mantissa. The bounds of the sums' double rounding (the
// midpoints on the 64-bit grid) and of the squared distance (2^-64 per rounding) are its own.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the extended arithmetic of the estimate is long double with a 64-bit mantissa");
// Every double operation rounds once, to nearest: no excess precision (x87 code without SSE2
// would round twice), no other rounding direction by default.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round each operation to double");
static_assert(std::numeric_limits<double>::round_style == std::round_to_nearest);

// Add works on two doubles side by side, lane 0 and lane 1: in one SSE2 register where the target
// has SSE2, else as a pair of doubles, operation by operation the same arithmetic.
// TOVREL_NO_SSE2 selects the pair on any target, so that the tests can run it on x86 too.
#if defined(__SSE2__) && !defined(TOVREL_NO_SSE2)
#define TOVREL_ESTIMATE_SSE2 1
#include <emmintrin.h>
#include <immintrin.h>
#else
#define TOVREL_ESTIMATE_SSE2 0
#endif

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

namespace {

// Add's double arithmetic and why it gives the extended results.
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

// Sums. s = fl(a + b) differs from Store(a + b in extended) only by double rounding: the exact
// sum t rounded to 64 bits lands on a midpoint m between s and a neighbouring double while t is
// not m itself (the midpoints lie on the 64-bit grid, so rounding cannot carry t across one).
// Let h = |m - s|, half the spacing of the doubles between s and m (a quarter of s's ulp below a
// power of two). Half a 64-bit ulp at m is h 2^-11, so the exact error e = t - s, which TwoSum
// gives, has |e| >= h (1 - 2^-11), and |e| (1 + 2^-10) exceeds h by more than h 2^-12. As t is a
// multiple of 2^-1074 with a bit below the 64-bit grid at m, h >= 2^-1063, so h 2^-12 also
// exceeds the rounding of the product even below the normal range: |fl(e (1 + 2^-10))| > h, and
// s + fl(e (1 + 2^-10)) lies beyond the midpoint and rounds away from s. Add takes s only when it
// does not or when t is the midpoint (see DoubleSums), and the extended sum otherwise. An
// overflowing sum gives an infinite s and a NaN e, so it also goes to the extended sum and its
// overflow test. A compiler that fuses a product with a sum (only when told to use FMA) rounds
// less often and keeps every bound above true.
constexpr double kErrorScale = 1 + 0x1p-10;

#if TOVREL_ESTIMATE_SSE2
struct Lanes {
  __m128d v;
};
inline Lanes LoadLanes(const double* p) { return {_mm_loadu_pd(p)}; }
// `*p` in lane 0, zero in lane 1.
inline Lanes LoadLane0(const double* p) { return {_mm_load_sd(p)}; }
inline void StoreLanes(double* p, Lanes a) { _mm_storeu_pd(p, a.v); }
inline void StoreLane0(double* p, Lanes a) { _mm_store_sd(p, a.v); }
inline Lanes BothLanes(double value) { return {_mm_set1_pd(value)}; }
inline Lanes TwoLanes(double lane0, double lane1) { return {_mm_set_pd(lane1, lane0)}; }
// Lane 1 in lane 0 and lane 0 in lane 1.
inline Lanes SwappedLanes(Lanes a) { return {_mm_shuffle_pd(a.v, a.v, 1)}; }
inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_pd(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_pd(a.v, b.v)}; }
// The comparisons give a bit per lane, bit 0 for lane 0, set where the comparison holds; as in
// C++, only != holds for a NaN.
inline int Greater(Lanes a, Lanes b) { return _mm_movemask_pd(_mm_cmpgt_pd(a.v, b.v)); }
inline int Less(Lanes a, Lanes b) { return _mm_movemask_pd(_mm_cmplt_pd(a.v, b.v)); }
inline int LessOrEqual(Lanes a, Lanes b) { return _mm_movemask_pd(_mm_cmple_pd(a.v, b.v)); }
inline int NotEqual(Lanes a, Lanes b) { return _mm_movemask_pd(_mm_cmpneq_pd(a.v, b.v)); }
#else
struct Lanes {
  double v[2];
};
inline Lanes LoadLanes(const double* p) { return {{p[0], p[1]}}; }
inline Lanes LoadLane0(const double* p) { return {{p[0], 0.0}}; }
inline void StoreLanes(double* p, Lanes a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
inline void StoreLane0(double* p, Lanes a) { p[0] = a.v[0]; }
inline Lanes BothLanes(double value) { return {{value, value}}; }
inline Lanes TwoLanes(double lane0, double lane1) { return {{lane0, lane1}}; }
inline Lanes SwappedLanes(Lanes a) { return {{a.v[1], a.v[0]}}; }
inline Lanes operator+(Lanes a, Lanes b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline Lanes operator-(Lanes a, Lanes b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline Lanes operator*(Lanes a, Lanes b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline int Greater(Lanes a, Lanes b) { return (a.v[0] > b.v[0]) | (a.v[1] > b.v[1]) << 1; }
inline int Less(Lanes a, Lanes b) { return (a.v[0] < b.v[0]) | (a.v[1] < b.v[1]) << 1; }
inline int LessOrEqual(Lanes a, Lanes b) { return (a.v[0] <= b.v[0]) | (a.v[1] <= b.v[1]) << 1; }
inline int NotEqual(Lanes a, Lanes b) { return (a.v[0] != b.v[0]) | (a.v[1] != b.v[1]) << 1; }
#endif

// Two sums at once, one in each lane: returns s = a + b and sets `unsure` to the movemask bits
// of the lanes whose s may differ from the extended sum. TwoSum gives the exact error e of s.
// w = fl(s + fl(e (1 + 2^-10))) is s or its neighbour n on e's side (|fl(e (1 + 2^-10))| < 3h),
// so d = w - s is exact. d = 0 is the test above passed. Otherwise d = 2e exactly when |e| = h:
// then t is the midpoint itself, which both roundings take to the same double (sums of values
// of unlike size meet it often, t then having few bits below s's ulp). An infinite or NaN e
// makes d - 2e NaN and the lane unsure.
inline Lanes DoubleSums(Lanes a, Lanes b, int& unsure) {
  const Lanes s = a + b;
  const Lanes bApprox = s - a;
  const Lanes error = (a - (s - bApprox)) + (b - bApprox);
  const Lanes d = (s + error * BothLanes(kErrorScale)) - s;
  const Lanes zero = BothLanes(0.0);
  unsure = NotEqual(d, zero) & NotEqual(d - (error + error), zero);
  return s;
}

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

void DiskRingEstimate::ReferenceAdd(const NeighbourRow& row) {
  const int zoneIndex = ReferenceZone(row);
  ReferenceSum(zoneIndex, row);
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
  if (wideSums) {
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

#if !TOVREL_ESTIMATE_SSE2
bool DiskRingEstimate::wideSums = false;
#else
namespace {

// Whether the processor and the system run AVX; AddRows then sums with SumZoneWide.
bool ProcessorHasAvx() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

// The three values of a row or a zone, and a zero, without reading beyond them.
__attribute__((target("avx"))) inline __m256d LoadThree(const double* p) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_load_sd(p + 2), 1);
}

}  // namespace

bool DiskRingEstimate::wideSums = ProcessorHasAvx();

// SumZone's sums with the three of a row in one four-lane register: nte, faa and pom in lanes 0 to
// 2, lane 3 adding zeros (whose sum is exact, so never unsure). Lane by lane the operations are
// DoubleSums', so the sums and the unsure lanes are SumZone's, bit for bit; the spread's pairs are
// SumZone's own. Compiled for AVX alone and called only where the processor has it.
__attribute__((target("avx"))) void DiskRingEstimate::SumZoneWide(int zoneIndex,
                                                                  const NeighbourRow* const* rows,
                                                                  std::size_t count) {
  Zone& zone = zones_[zoneIndex];
  ZoneSpread& spread = spreads_[zoneIndex];
  static_assert(offsetof(Zone, pom) == offsetof(Zone, nte) + 2 * sizeof(double));
  static_assert(offsetof(NeighbourRow, pom) == offsetof(NeighbourRow, nte) + 2 * sizeof(double));
  __m256d sums = LoadThree(&zone.nte);
  __m128d spreadSums = _mm_loadu_pd(&spread.g);
  __m128d spreadSquares = _mm_loadu_pd(&spread.gg);
  __m128d spreadProduct = _mm_load_sd(&spread.gNte);
  const __m128d shift = _mm_set_pd(nte0_, g0_);
  const __m256d errorScale = _mm256_set1_pd(kErrorScale);
  const __m256d zero = _mm256_setzero_pd();
  for (std::size_t i = 0; i < count; ++i) {
    const NeighbourRow& row = *rows[i];
    const __m256d a = LoadThree(&row.nte);
    // DoubleSums of the row and the zone's sums.
    const __m256d s = _mm256_add_pd(a, sums);
    const __m256d bApprox = _mm256_sub_pd(s, a);
    const __m256d error = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bApprox)),
                                        _mm256_sub_pd(sums, bApprox));
    const __m256d d = _mm256_sub_pd(_mm256_add_pd(s, _mm256_mul_pd(error, errorScale)), s);
    const int unsure =
        _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(d, zero, _CMP_NEQ_UQ),
                                         _mm256_cmp_pd(_mm256_sub_pd(d, _mm256_add_pd(error, error)),
                                                       zero, _CMP_NEQ_UQ)));
    if (unsure == 0) [[likely]] {
      sums = s;
    } else {
      // ReferenceSum's sums; the zone is the disk or the ring, where an overflow is an error.
      alignas(32) double stored[4];
      _mm256_store_pd(stored, sums);
      for (int q = 0; q < 3; ++q) {
        stored[q] = Store(static_cast<long double>((&row.nte)[q]) + stored[q]);
        if (std::isinf(stored[q])) ThrowOverflow();
      }
      sums = _mm256_load_pd(stored);
    }
    const __m128d deltas = _mm_sub_pd(_mm_set_pd(row.nte, row.faa - row.pom), shift);  // dg, dnte
    spreadSums = _mm_add_pd(spreadSums, deltas);
    spreadSquares = _mm_add_pd(spreadSquares, _mm_mul_pd(deltas, deltas));
    spreadProduct =
        _mm_add_pd(spreadProduct, _mm_mul_pd(deltas, _mm_shuffle_pd(deltas, deltas, 1)));
  }
  _mm_storeu_pd(&zone.nte, _mm256_castpd256_pd128(sums));
  _mm_store_sd(&zone.pom, _mm256_extractf128_pd(sums, 1));
  zone.count += static_cast<std::uint32_t>(count);
  _mm_storeu_pd(&spread.g, spreadSums);
  _mm_storeu_pd(&spread.gg, spreadSquares);
  _mm_store_sd(&spread.gNte, spreadProduct);
}
#endif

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

namespace {

// The rounding of se(d), bounded from what Finish has in hand.
//
// A zone's spread sums (ZoneSpread) are double sums of c terms, each addition rounded once to
// nearest, starting from 0 (the first addition exact): with u = 2^-53 and g_k = k u / (1 - k u),
// a recursive sum of terms t_i is within g_(c-1) sum |t_i| of the exact sum, and a sum of rounded
// products within g_c sum |x_i y_i| of the exact one. The terms are the shifted values x_i of g and
// y_i of nte as stored (below, the "stored data"); with Q = sum x_i^2 <= gg / (1 - g_c), Cauchy and
// Schwarz give sum |x_i| <= sqrt(c Q) and sum |x_i y_i| <= sqrt(Qx Qy), so the sums alone bound
// their own errors: no extra sum on the path of every row.
//
// The centred moment M = sum x^2 - (sum x)^2 / c, its square (sum x)^2 taken in double and the
// rest in extended, is then within
//   g_c Qx + E1 (2 |sum x| + E1) / c + u (sum x)^2 / c + 4 uL (gg + (sum x)^2 / c),
//   E1 = g_(c-1) sqrt(c Qx),
// of the centred moment of the stored data, uL = 2^-64 covering the extended operations; the
// co-moment likewise. The stored data differ from the survey's values by the rounding of
// g = faa - pom and of the shifts (a shift common to all rows moves no centred moment):
// |e_i| <= u (1 + 3u) (2 |x_i| + |g0|) for g, <= u (1 + 2u) |y_i| for nte, so the error vector's
// length E has E^2 <= u^2 (1 + 3u)^2 2 (4 Qx + c g0^2) and E^2 <= u^2 (1 + 2u)^2 Qy. The length of
// a centred vector is a seminorm, so with a = sqrt(M) of the stored data a perturbation moves M
// by at most 2 a E + E^2 and the co-moment by at most ax Ey + Ex ay + Ex Ey.
//
// A zone's nte sum (Zone::nte) is a double sum of the same kind, so its mean is within
// g_(c-1) A / c + (u + 2 uL) |sum| / c of the exact mean, A = sum |nte_i| bounded both by
// c |nte0| + sqrt(c Qy) (1 + u) and by (|sum| + sqrt(c M_nte)) / (1 - g_(c-1)), the spread of
// nte about its mean, which is what keeps the bound tight in a flat patch whose nte are equal.
constexpr double kU = 0x1p-53;
constexpr double kUL = 0x1p-64;

double Gamma(double k) { return k * kU / (1 - k * kU); }

// The bounds are computed in double, a few roundings of relative 2^-53 each, nothing against the
// margin of kKnownToOneIn (ten); bounds of this kind lie far above the typical error anyway. The
// moments themselves are computed as they have always been, in extended precision.
constexpr double kKnownToOneIn = 10;

// The centred moments of one zone's stored data and the bounds of their errors.
struct ZoneMoments {
  long double gg, nteNte, gNte;      // centred, the square ones at least 0
  double errGg, errNteNte, errGNte;  // of the survey's values, not only of the stored data
  double meanNteError;               // of the zone's mean of nte, as Finish stores it
};

// One zone's moments from its nte sum, its first row's shifts and its spread sums; count at
// least 2.
ZoneMoments Moments(const double nteSum, const double g0, const double nte0, const double gSum,
                    const double nteSumShifted, const double gg, const double nteNte,
                    const double gNte, const std::uint32_t count) {
  const double c = count;
  const double gammaC = Gamma(c);
  const double gammaC1 = Gamma(c - 1);
  const double qG = gg / (1 - gammaC);
  const double qN = nteNte / (1 - gammaC);
  const double e1G = gammaC1 * std::sqrt(c * qG);
  const double e1N = gammaC1 * std::sqrt(c * qN);
  // The products of the sums are doubles, as the moments have always been computed.
  const double gSquare = gSum * gSum;
  const double nteSquare = nteSumShifted * nteSumShifted;
  const double gNteProduct = gSum * nteSumShifted;
  const auto computed = [&](double squares, double sum, double sumSquare, double q, double e1) {
    return gammaC * q + e1 * (2 * std::fabs(sum) + e1) / c + kU * sumSquare / c +
           4 * kUL * (squares + sumSquare / c);
  };
  const long double extendedCount = count;
  ZoneMoments m;
  m.gg = std::max(gg - gSquare / extendedCount, 0.0L);
  m.nteNte = std::max(nteNte - nteSquare / extendedCount, 0.0L);
  m.gNte = gNte - gNteProduct / extendedCount;
  const double errG = computed(gg, gSum, gSquare, qG, e1G);
  const double errN = computed(nteNte, nteSumShifted, nteSquare, qN, e1N);
  const double errGN = gammaC * std::sqrt(qG * qN) +
                       (e1G * std::fabs(nteSumShifted) + (std::fabs(gSum) + e1G) * e1N) / c +
                       kU * std::fabs(gNteProduct) / c +
                       4 * kUL * (std::fabs(gNte) + std::fabs(gNteProduct) / c);
  // The lengths of the centred stored data, and of the rounding of the data.
  const double aG = std::sqrt(static_cast<double>(m.gg) + errG);
  const double aN = std::sqrt(static_cast<double>(m.nteNte) + errN);
  const double eG = kU * (1 + 3 * kU) * std::sqrt(2 * (4 * qG + c * g0 * g0));
  const double eN = kU * (1 + 2 * kU) * std::sqrt(qN);
  m.errGg = errG + 2 * aG * eG + eG * eG;
  m.errNteNte = errN + 2 * aN * eN + eN * eN;
  m.errGNte = errGN + aG * eN + eG * aN + eG * eN;
  const double absoluteSum =
      std::min(c * std::fabs(nte0) + std::sqrt(c * qN) * (1 + kU),
               (std::fabs(nteSum) + std::sqrt(c) * (aN + eN)) / (1 - gammaC1));
  m.meanNteError = (gammaC1 * absoluteSum + (kU + 2 * kUL) * std::fabs(nteSum)) / c;
  return m;
}

}  // namespace

std::optional<double> DiskRingEstimate::StandardError(const DiskRingResult& result) const {
  if (!result.passed || result.n < 2 || result.N < 2) return std::nullopt;

  const auto moments = [this](int zoneIndex) {
    const ZoneSpread& s = spreads_[zoneIndex];
    const Zone& z = zones_[zoneIndex];
    return Moments(z.nte, g0_, nte0_, s.g, s.nte, s.gg, s.nteNte, s.gNte, z.count);
  };
  const ZoneMoments disk = moments(kDisk);
  const ZoneMoments ring = moments(kRing);
  const long double d = result.d;
  const long double deltaN = static_cast<long double>(result.P_nte) - result.p_nte;
  // Where the difference of the means of nte is no more than their rounding, d is a quotient of
  // rounding and has no standard error.
  if (!(std::fabs(deltaN) > kKnownToOneIn * (disk.meanNteError + ring.meanNteError))) {
    return std::nullopt;
  }

  // One zone's share of V(dG), V(dN) and C(dG, dN): its centred moments over (count - 1) count.
  const long double diskScale = 1 / ((static_cast<long double>(result.n) - 1) * result.n);
  const long double ringScale = 1 / ((static_cast<long double>(result.N) - 1) * result.N);
  const long double varianceG = ring.gg * ringScale + disk.gg * diskScale;
  const long double varianceN = ring.nteNte * ringScale + disk.nteNte * diskScale;
  const long double covariance = ring.gNte * ringScale + disk.gNte * diskScale;
  const long double bracket = varianceG - 2 * d * covariance + d * d * varianceN;
  // The bracket is the variance of the difference of the zones' means of the residual g - d nte,
  // never below zero in exact arithmetic. Where its terms cancel to within their rounding (a flat
  // patch whose nte differ only by rounding gives a d of 1e14 and d^2 V(dN) of pure rounding), the
  // rest is rounding too, and a clamp to zero would call it certainty: se(d) is absent unless the
  // bracket is known to a tenth, which makes its square root right to 5 % (and dN, known to a
  // tenth above, se(d) to about 15 %).
  const long double bracketError =
      ring.errGg * ringScale + disk.errGg * diskScale +
      2 * std::fabs(d) * (ring.errGNte * ringScale + disk.errGNte * diskScale) +
      d * d * (ring.errNteNte * ringScale + disk.errNteNte * diskScale) +
      8 * static_cast<long double>(kUL) *
          (varianceG + 2 * std::fabs(d * covariance) + d * d * varianceN);
  if (!(bracket > kKnownToOneIn * bracketError)) return std::nullopt;
  const double se = Store(std::sqrt(bracket) / std::fabs(deltaN));
  if (!std::isfinite(se) || se == 0) return std::nullopt;
  return se;
}

DiskRingResult EstimateDensity(double x, double y, double innerRadiusM, double outerRadiusM,
                               std::int32_t minCount, std::span<const NeighbourRow> rows) {
  DiskRingEstimate estimate(x, y, innerRadiusM, outerRadiusM, minCount);
  for (const NeighbourRow& row : rows) estimate.Add(row);
  return estimate.Finish();
}
