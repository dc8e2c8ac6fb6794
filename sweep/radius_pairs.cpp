#include "sweep/radius_pairs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "options/option_ranges.h"

namespace {

// A whole value as std::from_chars reads it in the general format; nothing for any other text.
std::optional<double> PlainNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed, so "500m" and "500 " give nothing, as does a value out of
  // range. "inf" and "nan" do get through, which is why the callers test std::isfinite.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::string RadiusText(double radiusM) {
  // Below 10^15 the fixed form has at most 16 digits before the point and the shortest fraction.
  // A radius so small that its fixed form does not fit (5e-324) keeps the shortest form.
  char text[64];
  if (std::fabs(radiusM) < 1e15) {
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, radiusM, std::chars_format::fixed);
    if (error == std::errc()) return std::string(text, end);
  }
  const auto [end, error] = std::to_chars(text, text + sizeof text, radiusM);
  return error == std::errc() ? std::string(text, end) : "?";
}

std::string ParseRadiusList(std::string_view option, std::string_view text,
                            std::vector<double>& radii) {
  const std::string name(option);
  if (text.empty()) return name + " needs a comma-separated list of radii in metres, not ''";
  std::vector<double> parsed;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::optional<double> value = PlainNumber(item);
    if (!value || !std::isfinite(*value) || !(*value > 0) || *value > kMaxRadiusM) {
      return name + " takes radii in metres above zero and at most " + kMaxRadiusText +
             ", and '" + std::string(item) + "' in '" + std::string(text) + "' is not one";
    }
    if (!parsed.empty() && !(*value > parsed.back())) {
      return name + " takes ascending radii, and '" + std::string(item) + "' follows '" +
             RadiusText(parsed.back()) + "' in '" + std::string(text) + "'";
    }
    parsed.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  radii = std::move(parsed);
  return {};
}

std::string ParseOuterRatio(std::string_view text, double& ratio) {
  const std::optional<double> value = PlainNumber(text);
  if (!value || !std::isfinite(*value) || !(*value > 1)) {
    return "--outer-ratio takes a number above 1, not '" + std::string(text) + "'";
  }
  ratio = *value;
  return {};
}

std::string MakeRadiusPairs(const std::vector<double>& inner,
                            const std::optional<std::vector<double>>& outer, double ratio,
                            std::vector<RadiusPair>& pairs) {
  std::vector<RadiusPair> made;
  if (outer && outer->size() != inner.size()) {
    return "--outer gives " + std::to_string(outer->size()) + " radii for " +
           std::to_string(inner.size()) + " inner radii";
  }
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const double outerM = outer ? (*outer)[i] : inner[i] * ratio;
    if (outerM > kMaxRadiusM && outerM > inner[i] && std::isfinite(outerM)) {
      return "--outer radius '" + RadiusText(outerM) + "' is above the largest radius, " +
             kMaxRadiusText + " m";
    }
    if (!(outerM > inner[i]) || !std::isfinite(outerM)) {
      return "--outer radius '" + RadiusText(outerM) + "' is not above its inner radius '" +
             RadiusText(inner[i]) + "'";
    }
    made.push_back({inner[i], outerM});
  }
  pairs = std::move(made);
  return {};
}

std::vector<double> DefaultInnerRadii(double spacingM) {
  std::vector<double> radii;
  if (!(spacingM > 0) || !std::isfinite(spacingM)) return radii;
  // The ladder's step nearest in log to the first radius wanted; ldexp makes each radius
  // exactly (a power of 2 times the base), so two surveys agree on the same step bit for bit.
  const double steps = std::log2(kFirstInnerSpacings * spacingM / kLadderBaseM);
  if (!std::isfinite(steps)) return radii;
  const int first = static_cast<int>(std::clamp(std::floor(steps + 0.5), -2000.0, 2000.0));
  for (int i = 0; i < kDefaultInnerCount; ++i) {
    const double value = std::ldexp(kLadderBaseM, first + i);
    if (value > 0 && std::isfinite(value) && value <= kMaxRadiusM) radii.push_back(value);
  }
  return radii;
}
