/*
 * Picks one pair of a sweep and puts the reason into words. SuggestPair gathers the indices of the
 * usable pairs, then tries its choices in turn and returns from the first that yields a pair:
 * least criterion, agreeing neighbours, smallest standard error, most trusted points. The list
 * must run from the smallest radii up, because a first match is reported as the smallest radii.
 */
#include "sweep/sweep_suggestion.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Doubling `passed` keeps the test for half exact in integers: 50 of 101 gives 100 < 101 and
// fails. The last three checks let SuggestPair dereference the figures, the weighted median and
// its standard error of a usable pair untested.
bool Usable(const PairFigures& pair) {
  return pair.points > 0 && 2 * pair.passed >= pair.points &&
         pair.Trusted() >= kSuggestMinTrusted && pair.figures &&
         pair.figures->weightedMedian.has_value() && pair.weightedMedianSe.has_value();
}

std::string PairText(const PairFigures& pair) {
  return RadiusText(pair.pair.innerM) + "/" + RadiusText(pair.pair.outerM) + " m";
}

std::string Figure(double value) { return FigureText(value); }

}  // namespace

std::string FigureText(double value) {
  // The largest double in fixed notation takes 309 digits before the point, so a short buffer
  // would give "?".
  char text[400];
  const bool tiny = value != 0 && std::fabs(value) < 0.0005;
  const auto [end, error] =
      tiny ? std::to_chars(text, text + sizeof text, value, std::chars_format::general, 2)
           : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(text, end) : "?";
}

std::string CriterionText(double value) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3);
  return error == std::errc() ? std::string(text, end) : "?";
}

std::optional<Suggestion> SuggestPair(const std::vector<PairFigures>& pairs) {
  if (pairs.empty()) return std::nullopt;
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (Usable(pairs[i])) usable.push_back(i);
  }
  // Holds an index into `pairs`, not into `usable`; on a tie the strict comparison keeps the
  // earlier pair.
  std::optional<std::size_t> least;
  for (const std::size_t i : usable) {
    if (pairs[i].criterion && (!least || *pairs[i].criterion < *pairs[*least].criterion)) least = i;
  }
  if (least) {
    const PairFigures& best = pairs[*least];
    // A missing standard error counts as 0, leaving only pairs that equal the least.
    const double leastSe = best.criterionSe.value_or(0);
    const double within = *best.criterion + leastSe;
    std::size_t chosen = *least;
    // With criteria 0.0050, 0.0031 and 0.0028 and a standard error of 0.0004 at the last, the
    // limit is 0.0032 and the second pair is taken.
    for (const std::size_t i : usable) {
      if (pairs[i].criterion && *pairs[i].criterion <= within) {
        chosen = i;
        break;
      }
    }
    const PairFigures& taken = pairs[chosen];
    // Needs a field radius wherever there is a criterion; JudgePair assigns the two together.
    std::string reason =
        "of the pairs where at least half of the points passed, the smallest radii whose density "
        "field (radius " + RadiusText(*taken.fieldRadiusM) +
        " m) leaves a relief-correlated roughness in the Bouguer anomaly within one standard "
        "error of the least (criterion " + CriterionText(*taken.criterion) + " mGal2";
    if (chosen == *least) {
      reason += ", the least, standard error " + CriterionText(leastSe);
      // The runner-up may have smaller or larger radii than the chosen pair.
      std::optional<std::size_t> next;
      for (const std::size_t i : usable) {
        if (i != *least && pairs[i].criterion &&
            (!next || *pairs[i].criterion < *pairs[*next].criterion)) {
          next = i;
        }
      }
      if (next) {
        reason += "; next " + PairText(pairs[*next]) + " with " +
                  CriterionText(*pairs[*next].criterion);
      }
    } else {
      reason += "; the least " + CriterionText(*best.criterion) + " at " + PairText(best) +
                ", standard error " + CriterionText(leastSe);
    }
    return Suggestion{chosen, reason + ")"};
  }
  // Neighbours here are neighbours among the usable pairs, so an unusable pair between them is
  // passed over. Writing k + 1 < size avoids the unsigned wraparound of size - 1 on an empty list.
  for (std::size_t k = 0; k + 1 < usable.size(); ++k) {
    const PairFigures& a = pairs[usable[k]];
    const PairFigures& b = pairs[usable[k + 1]];
    // Medians 2.670 and 2.700 with errors 0.010 and 0.020 differ by 0.030, within 2 * 0.0224, so
    // they agree.
    const double difference = std::fabs(*a.figures->weightedMedian - *b.figures->weightedMedian);
    const double combined = std::hypot(*a.weightedMedianSe, *b.weightedMedianSe);
    if (difference <= kSuggestAgreement * combined) {
      return Suggestion{usable[k], "the smallest radii whose weighted median (" +
                                       Figure(*a.figures->weightedMedian) +
                                       ") agrees with that of the next pair " + PairText(b) + " (" +
                                       Figure(*b.figures->weightedMedian) + ") within " +
                                       Figure(kSuggestAgreement * combined) +
                                       ", with at least half of the points passed"};
    }
  }
  // A single usable pair also ends here, having no neighbour to compare.
  if (!usable.empty()) {
    std::size_t best = usable.front();
    for (const std::size_t i : usable) {
      if (*pairs[i].weightedMedianSe < *pairs[best].weightedMedianSe) best = i;
    }
    return Suggestion{best, "no two neighbouring pairs agree; of the pairs where at least half "
                            "of the points passed, the one whose weighted median has the "
                            "smallest standard error (" +
                                Figure(*pairs[best].weightedMedianSe) + ")"};
  }
  // Index 0 exists because an empty list returned at the top.
  std::size_t best = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].Trusted() > pairs[best].Trusted()) best = i;
  }
  return Suggestion{best, "a poor choice: at no pair did half of the points pass with " +
                              std::to_string(kSuggestMinTrusted) +
                              " trusted points; this pair has the most trusted points"};
}
