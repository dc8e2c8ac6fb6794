#include "view/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "view/picture_text.h"

namespace {

// Steps below this need more than six decimals: scientific notation too.
constexpr double kScientificBelowStep = 1e-6;
constexpr std::size_t kMostTicks = 100;

// The ticks at the multiples of `step` within [low, high], without labels.
std::vector<AxisTick> TicksOfStep(double low, double high, double step) {
  std::vector<AxisTick> ticks;
  // A tick beyond the largest double is none, though high + a little may be infinite.
  for (double k = std::ceil(low / step - 1e-9);
       k * step <= high + step * 1e-9 && std::isfinite(k * step); k += 1) {
    ticks.push_back({k * step + 0.0, {}});  // + 0.0: no "-0" label
    // A step below the spacing of the doubles at k would give the same tick again.
    if (ticks.size() > kMostTicks || k + 1 == k) break;
  }
  return ticks;
}

int DecimalsOfStep(double step) {
  return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

std::string ScientificText(double value, int digitsAfterPoint) {
  if (value == 0) return "0";
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                          std::chars_format::scientific, digitsAfterPoint);
  if (error != std::errc()) return "?";
  return std::string(text, end);
}

double NiceStep(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  const double nice = fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10;
  // Near the end of the double range the nice step itself may not fit: the power of ten does.
  return std::isfinite(nice * power) ? nice * power : power;
}

std::vector<AxisTick> MakeAxisTicks(double low, double high, int count, int minDecimals) {
  if (!(high > low)) {
    return {{low, AxisFigureText(low, std::max(3, minDecimals))}};
  }
  // A span beyond the largest double is taken halved; the rough step then fits.
  const double parts = std::max(count, 1);
  const double rough =
      std::isfinite(high - low) ? (high - low) / parts : (high / 2 - low / 2) / parts * 2;
  const double step = NiceStep(rough);
  std::vector<AxisTick> ticks = TicksOfStep(low, high, step);
  double largest = 0;
  for (const AxisTick& tick : ticks) largest = std::max(largest, std::abs(tick.value));
  if (largest >= kScientificFrom || step < kScientificBelowStep) {
    // The digits that tell neighbouring ticks apart: from the largest tick's first digit down to
    // the step's.
    const int digits = std::clamp(static_cast<int>(std::floor(std::log10(std::max(largest, step))) -
                                                   std::floor(std::log10(step) + 1e-9)),
                                  0, 16);
    for (AxisTick& tick : ticks) tick.label = ScientificText(tick.value, digits);
  } else {
    const int decimals = std::max(DecimalsOfStep(step), minDecimals);
    for (AxisTick& tick : ticks) tick.label = FixedText(tick.value, decimals);
  }
  return ticks;
}

std::vector<AxisTick> MakeCountTicks(double highest, int count) {
  const double step = std::max(1.0, NiceStep(highest / std::max(count, 1)));
  std::vector<AxisTick> ticks = TicksOfStep(0, highest, step);
  for (AxisTick& tick : ticks) tick.label = FixedText(tick.value, 0);
  return ticks;
}

std::string AxisFigureText(double value, int decimals) {
  if (std::abs(value) >= kScientificFrom) return ScientificText(value, 5);
  return FixedText(value, decimals);
}
