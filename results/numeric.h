#pragma once

#include <vector>

// Quantiles and differences of doubles anywhere in the double range: one place for the rule that a
// difference beyond the largest double is taken of halved values, for the figures of results/ and
// the pictures of view/ alike.

// The value at fraction `q` (0 to 1) of an ascending, non-empty sample, interpolated linearly
// between its two nearest order statistics. Lies between them, so it is finite for a finite
// sample.
double SortedQuantile(const std::vector<double>& sorted, double q);

// The point at fraction `f` (0 to 1) of the way from `a` to `b` (a <= b): a + f * (b - a), and
// where b - a exceeds the largest double (opposite signs near the ends of the range) the same
// point as (1 - f) * a + f * b, whose terms cannot overflow. Always within [a, b].
double InterpolateBetween(double a, double b, double f);

// (highA - lowA) / (highB - lowB) for finite values, the differences taken of halved values where
// either exceeds the largest double (halving numbers that large is exact). Never a NaN where
// highB > lowB.
double RatioOfSpans(double lowA, double highA, double lowB, double highB);

// Where a finite `value` lies between low and high (high > low): 0 at low, 1 at high, below 0 or
// above 1 outside (infinite only far outside). RatioOfSpans(low, value, low, high).
double FractionBetween(double value, double low, double high);
