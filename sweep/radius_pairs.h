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

// The inner radii that a sweep without --inner tries lie on one ladder shared by every survey,
// kLadderBaseM times a power of 2 (..., 250, 500, 1000, 2000, ... m), so that two surveys of the
// same station density try the same radii and one step of the sweep is exactly a factor 2
// whatever each survey's own spacing. The first is the ladder's value nearest in log to
// kFirstInnerSpacings station spacings (a disk of 1.5 spacings holds some seven stations on an
// even survey), the larger of two at a tie; then kDefaultInnerCount doubling radii in all.
inline constexpr double kLadderBaseM = 1000;
inline constexpr double kFirstInnerSpacings = 1.5;
inline constexpr int kDefaultInnerCount = 5;

// The inner radii of a sweep without --inner for a station spacing of `spacingM` (a spacing of
// 2 437 m, 1.5 spacings 3 656 m, gives 4 000, 8 000, 16 000, 32 000 and 64 000 m; one of 100 m
// gives 125, 250, 500, 1 000 and 2 000 m): ascending, each finite, above 0 and at most
// kMaxRadiusM (options/option_ranges.h); those beyond are dropped. Empty when the spacing is not
// a positive finite number.
std::vector<double> DefaultInnerRadii(double spacingM);

// A radius as the sweep's texts show it, on the terminal and in --table: the shortest text that
// reads back to it in plain digits, whole metres without exponent or point ("2500", "100000",
// "1500.5"); a radius of 10^15 m or more in the shortest text of any form.
std::string RadiusText(double radiusM);
