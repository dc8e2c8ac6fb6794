#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// How much the density field varies: an empirical-Bayes shrinkage of each station's local value
// toward the survey's reference density, by how much the local values demonstrably differ from
// it beyond their noise (docs/field.md states the rule in full).
//
// The local value m at a station (the weighted median of the trusted d within the radius) has a
// standard error se that treats its estimates as independent; they share most of their rows, so
// se understates the noise. The noise is measured from the data instead: the value at a station
// depends on the stations within L = the field radius plus the run's outer radius of it, so two
// stations L to 2 L apart share little (beyond 2 L nothing) of their rows, and the difference of
// their m is noise where the density is the same at both, noise plus signal where it is not.
// (Pairs beyond 2 L would share nothing, but on a survey a few L wide most of them straddle
// whatever contact it has: measured on the surveys of docs/field.md, L to 2 L kept the field on
// every two-domain survey, 2 L to 4 L lost it on the smallest.) The lower quartile of
// |m_a - m_b| over such pairs (most pairs lie in one domain) gives a first noise sd sigma; then,
// until it settles, sigma is the root mean square / sqrt(2) of the differences within 2.5 sqrt(2)
// sigma, corrected for that trim (divided by sqrt(0.911256)), so that pairs straddling a contact
// drop out. Each station's se is
// scaled by k = max(1, sigma / median se) to s = k se. The between-station variance is then
// tau^2 = max(0, (Q - a n) / (sum w - sum w^2 / sum w)) with w = 1 / s^2, Q = sum w (m - ref)^2
// over the n distinct positions and a = 1 + 1.96 sqrt(2 / K) (K the patches of independent
// noise: occupied squares of side L / 2, L the distance above): the moments of DerSimonian and
// Laird in their positive part, the reference taken as known, with the allowance a n in place of
// n because Q / n of correlated noise scatters by sqrt(2 / K) about 1. tau^2 grows continuously
// from 0 as Q passes a n, so that no station more or less switches the field between the
// reference and the local values. The field is ref + (1 - B)(m - ref) with B = s^2 / (s^2 +
// tau^2): the reference where the local values scatter no more than their noise allows, the
// local value where they differ well beyond it. Its variance (Morris) is s^2 (1 - B) +
// 2 / max(K - 2, 1) B^2 (m - ref)^2, the second term the uncertainty of the choice of B.

// A station's local value before the shrinkage.
struct LocalValue {
  double x = 0;
  double y = 0;
  double m = 0;   // the local weighted median
  double se = 0;  // its standard error from the estimates' scatter, not negative
};

struct ShrinkageFigures {
  double noiseSd = 0;      // sigma: the noise of the local values, measured between far stations
  double seScale = 1;      // k
  double betweenSd = 0;    // sqrt(tau^2); 0 where the field is the reference
  double meanZ2 = 0;       // mean((m - ref)^2 / s^2)
  double acceptAbove = 0;  // a = 1 + 1.96 sqrt(2 / K): tau^2 > 0 only for meanZ2 above it
  std::size_t patches = 0;       // K
  std::size_t noisePairs = 0;    // pairs of far stations the noise came from
  double pairDistanceM = 0;      // L
  bool varies = false;           // tau^2 > 0
};

struct ShrunkValue {
  double rho = 0;
  double se = 0;
};

// Pairs of far stations drawn at most, and the most kept. The pairs count whose distance lies
// within L to 2 L (farther pairs more often lie in different domains); with fewer than
// kShrinkMinPairs there, every pair beyond L, and with fewer than that beyond L, the most distant
// quarter of those drawn. The draws come from a fixed seed, so a
// survey always gives the same field.
inline constexpr std::size_t kShrinkPairDraws = 1000000;
inline constexpr std::size_t kShrinkPairsKept = 20000;
inline constexpr std::size_t kShrinkMinPairs = 200;

struct ShrinkResult {
  std::vector<ShrunkValue> values;  // one per local value, in their order
  std::optional<ShrinkageFigures> figures;  // nothing with fewer than two distinct positions
};

// Shrinks `local` toward `reference`; `pairDistanceM` is L (positive). Local values at the same
// (x, y) count once in every figure. With fewer than two distinct positions the values stay as
// they are.
ShrinkResult ShrinkTowardReference(const std::vector<LocalValue>& local, double reference,
                                   double pairDistanceM);
