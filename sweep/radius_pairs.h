#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The radius pairs of a sweep: inner radii from --inner (or from the station spacing), outer radii
// from --outer or as --outer-ratio times the inner ones.

struct RadiusPair {
  double innerM = 0;
  double outerM = 0;
};

// "500,1000,2000": radii in metres, each a plain decimal number ('.' as its point, as std::from_chars
// reads it), above zero and finite, strictly ascending. Returns the problem, naming `option` and the
// value, or an empty text.
std::string ParseRadiusList(std::string_view option, std::string_view text,
                            std::vector<double>& radii);

// A ratio of outer to inner radius: a finite number above 1. The problem or an empty text.
std::string ParseOuterRatio(std::string_view text, double& ratio);

// The pairs of `inner` with `outer` (same count, each outer above its inner) or, with no outer
// list, with ratio times each inner. The problem (naming --outer) or an empty text.
std::string MakeRadiusPairs(const std::vector<double>& inner,
                            const std::optional<std::vector<double>>& outer, double ratio,
                            std::vector<RadiusPair>& pairs);

// The multiples of the station spacing that a sweep without --inner tries as inner radii.
inline constexpr double kDefaultInnerMultiples[] = {1.5, 3, 6, 12, 24};

// The inner radii of a sweep without --inner: kDefaultInnerMultiples times `spacingM`, each
// rounded to two significant digits (so a spacing of 2 437 m gives 3 700, 7 300, 15 000, 29 000 and
// 58 000 m), strictly ascending. Empty when the spacing is not a positive finite number.
std::vector<double> DefaultInnerRadii(double spacingM);

// A radius as the sweep's texts show it, on the terminal and in --table: the shortest text that
// reads back to it in plain digits, whole metres without exponent or point ("2500", "100000",
// "1500.5"); a radius of 10^15 m or more in the shortest text of any form.
std::string RadiusText(double radiusM);
