#pragma once

// Two doubles side by side, lane 0 and lane 1, and the sums of DiskRingEstimate's fast paths
// on them, with the proof that they give the extended sums or know that they may not. Included by
// the estimate's own files only.

#include <cstdint>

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

namespace disk_ring {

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
inline constexpr double kErrorScale = 1 + 0x1p-10;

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

}  // namespace disk_ring
