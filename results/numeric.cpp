/*
 * Interpolates and compares doubles without letting an overflowing difference spoil the result;
 * quantiles rest on the interpolation, fractions on the ratio of spans.
 */
#include "results/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double SortedQuantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  // Keeps q = 1 inside the sample. With four values, q = 0.5 gives position 1.5, halfway between
  // indices 1 and 2.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return InterpolateBetween(sorted[below], sorted[above], fraction);
}

double InterpolateBetween(double a, double b, double f) {
  const double span = b - a;
  const double point = std::isfinite(span) ? a + f * span : (1 - f) * a + f * b;
  // Rounding can carry the sum slightly past an end.
  return std::clamp(point, a, b);
}

double RatioOfSpans(double lowA, double highA, double lowB, double highB) {
  const double spanA = highA - lowA;
  const double spanB = highB - lowB;
  if (std::isfinite(spanA) && std::isfinite(spanB)) return spanA / spanB;
  // Differences beyond the largest double: halved, they fit, and the ratio is the same.
  return (highA / 2 - lowA / 2) / (highB / 2 - lowB / 2);
}

double FractionBetween(double value, double low, double high) {
  return RatioOfSpans(low, value, low, high);
}
