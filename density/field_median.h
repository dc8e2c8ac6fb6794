#pragma once

#include <optional>
#include <vector>

// The weighted median of the density field's estimates within the radius.

// One estimate within the radius: d and its weight.
struct WeightedEstimate {
  double d;
  double weight;
};

// The weighted median as results/result_statistics.h's WeightedMedian defines it: the value at
// which the running weight of the values sorted by d reaches half of `total` (the sum of the
// weights in their given order), the mean of two values where it reaches exactly half between
// them. Sorts `taken` (std::sort: among equal d, the order it leaves decides).
double WeightedMedianOf(std::vector<WeightedEstimate>& taken, double total);

// WeightedMedianOf without the sort, where that gives the same value: a three-way quickselect by
// d that carries the weight of everything below its range. Nothing where it cannot tell (see the
// definition). `items` is reordered.
std::optional<double> SelectedWeightedMedian(std::vector<WeightedEstimate>& items, double total);

// WeightedMedianOf(taken, total), bit for bit, in a few passes over the estimates where the
// selection can tell and by the sort where it cannot. `scratch` holds the selection's copy, so
// that the sort, where needed, sees the estimates in their given order.
double FieldMedian(std::vector<WeightedEstimate>& taken, double total, std::vector<WeightedEstimate>& scratch);
