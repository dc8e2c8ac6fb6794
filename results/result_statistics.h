#pragma once

#include <optional>
#include <vector>

// Figures of a sample of d, shared by the companion's summary and the result picture, so that both
// print the same numbers for the same values.

// The lower quartile, the median and the upper quartile of a sample, each interpolated linearly
// between the two nearest order statistics (the median of an even count is the mean of the two
// middle values).
struct Quartiles {
  double lower = 0;
  double median = 0;
  double upper = 0;
};

// Nothing for an empty sample. Takes the values by copy to sort them.
std::optional<Quartiles> ComputeQuartiles(std::vector<double> values);

// The value at fraction `q` (0 to 1) of an ascending, non-empty sample, interpolated linearly
// between its two nearest order statistics, as ComputeQuartiles does. Lies between them, so it is
// finite for a finite sample.
double SortedQuantile(const std::vector<double>& sorted, double q);

// The point at fraction `f` (0 to 1) of the way from `a` to `b` (a <= b): a + f * (b - a), and
// where b - a exceeds the largest double (opposite signs near the ends of the range) the same
// point as (1 - f) * a + f * b, whose terms cannot overflow. Always within [a, b].
double InterpolateBetween(double a, double b, double f);

// The median of |value - median| over a sample whose median is `median`, unscaled; a distance
// beyond the largest double counts as the largest double. Nothing for an empty sample.
std::optional<double> MedianAbsoluteDeviation(const std::vector<double>& values, double median);

// The median of `values` weighted by 1 / se^2 (`standardErrors` parallel to them, none negative):
// the value at which the sorted values' running weight reaches half the total, the mean of two
// values where it reaches exactly half between them, so equal weights give the plain median. Values
// with a zero se weigh more than any other: their plain median. Nothing for an empty sample.
std::optional<double> WeightedMedian(const std::vector<double>& values,
                                     const std::vector<double>& standardErrors);
