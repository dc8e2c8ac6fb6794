#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_figures.h"

// The pair a sweep suggests, and why. The rule (its evidence is in docs/sweep.md):
// 1. A pair is usable when at least half of its points passed their minimum and at least
//    kSuggestMinTrusted points are trusted, with a weighted median and its standard error.
// 2. Among the usable pairs with a criterion (sweep/sweep_criterion.h), which assumes no single
//    density for the survey, the one-standard-error rule: the first usable pair (the smallest
//    radii) whose criterion lies within one standard error of the least (criterion <= least +
//    the least's standard error). The criterion's differences between neighbouring pairs are
//    often within its noise; taking the least alone let the suggestion move by a factor 4 in
//    radius from seed to seed, and small radii let the least regional field into d.
// Where no usable pair has a criterion:
// 2a. Among the usable pairs, the first (smallest radii) whose weighted median agrees with that of
//    the next usable pair within kSuggestAgreement combined standard errors
//    (|wm1 - wm2| <= k * sqrt(se1^2 + se2^2)): the smallest radii from which the answer no longer
//    moves. Small radii are preferred because a larger window lets more of the regional field,
//    where it follows the relief, into d.
// 3. When no two neighbouring usable pairs agree, the usable pair of the smallest standard error.
// 4. With no usable pair, the pair with the most trusted points, said to be a poor choice.
inline constexpr std::int64_t kSuggestMinTrusted = 30;
inline constexpr double kSuggestAgreement = 2;

struct Suggestion {
  std::size_t pair = 0;
  std::string reason;  // one sentence without its end, for standard error
};

// Nothing for an empty list.
std::optional<Suggestion> SuggestPair(const std::vector<PairFigures>& pairs);

// A figure of d or of its spread as the sweep prints it: three decimals ("2.670"), or two
// significant digits where three decimals would show a value other than zero as 0.000
// ("0.00028", the standard error of a survey of a million stations).
std::string FigureText(double value);

// The criterion as the sweep prints it: three significant digits ("0.00123", "-4.5e-05").
std::string CriterionText(double value);
