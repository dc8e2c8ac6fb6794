#pragma once

#include <optional>
#include <vector>

#include "results/numeric.h"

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

// The median of |value - median| over a sample whose median is `median`, unscaled; a distance
// beyond the largest double counts as the largest double. Nothing for an empty sample.
std::optional<double> MedianAbsoluteDeviation(const std::vector<double>& values, double median);

// An se below this fraction of the sample's median se weighs as one at it in WeightedMedian.
inline constexpr double kWeightCapSeFraction = 0.5;

// The median of `values` weighted by 1 / se^2 (`standardErrors` parallel to them, none negative),
// each se taken as at least kWeightCapSeFraction times the median se (see the body for why): the
// value at which the sorted values' running weight reaches half the total, the mean of two values
// where it reaches exactly half between them, so equal weights give the plain median. A value with
// a tiny se weighs no more than one at half the median se, so it cannot carry the figure alone.
// Where half the se are 0, the plain median of the values with a zero se. Nothing for an empty
// sample.
std::optional<double> WeightedMedian(const std::vector<double>& values,
                                     const std::vector<double>& standardErrors);
