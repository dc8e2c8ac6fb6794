#pragma once

#include <string>
#include <vector>

// The ticks of the pictures' axes as data: where each tick goes (in the axis's values) and the
// text beside it, so that the painter only places them.

// At and beyond this size a label is written in scientific notation: a coordinate of ten digits
// and more no longer fits beside its neighbours.
inline constexpr double kScientificFrom = 1e9;

struct AxisTick {
  double value = 0;
  std::string label;
};

// A step of 1, 2 or 5 times a power of ten near `rough` (the power of ten alone where that would
// exceed the largest double); 1 for a rough step that is not above 0 or not finite.
double NiceStep(double rough);

// Round values inside [low, high], about `count` of them (a single tick at `low` where high is not
// above low), labelled with at least `minDecimals` decimals and as many as the step needs. Where
// the labels would be long (a tick of 1e9 or more in size, or a step below 1e-6) they are written
// in scientific notation with the digits that tell the ticks apart, "5.40e+12", so that huge or
// tiny coordinates never give labels that run into each other.
std::vector<AxisTick> MakeAxisTicks(double low, double high, int count, int minDecimals);

// Ticks of a count axis from 0 to `highest` (above 0), about `count` of them: whole numbers only,
// so that a histogram of few values is labelled 0, 1, 2 rather than 0, 0, 0, 1, 1, 1.
std::vector<AxisTick> MakeCountTicks(double highest, int count);

// A value shown as a figure beside an axis (the ends of the colour range): `decimals` decimals
// where the value is below 1e9 in size, else scientific notation with six significant digits.
std::string AxisFigureText(double value, int decimals);

// `value` in scientific notation with `digitsAfterPoint` digits after the point, "5.40e+12"; "0"
// for 0.
std::string ScientificText(double value, int digitsAfterPoint);
