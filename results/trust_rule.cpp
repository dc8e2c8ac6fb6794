/*
 * The se limit comes from all passed points, SelectTrusted filters with it, and ComputeDFigures
 * summarizes what is left without deriving a new limit.
 */
#include "results/trust_rule.h"

TrustRule MakeTrustRule(const std::vector<std::optional<double>>& seOfPassed) {
  std::vector<double> known;
  for (const auto& se : seOfPassed) {
    if (se) known.push_back(*se);
  }
  TrustRule rule;
  // Known se of 1, 2 and 9 give median 2 and limit 4, so 9 is left out.
  if (const auto quartiles = ComputeQuartiles(std::move(known))) {
    rule.medianSe = quartiles->median;
    rule.seLimit = kTrustedSeFactor * quartiles->median;
  }
  return rule;
}

DSample SelectTrusted(const TrustRule& rule, const std::vector<double>& dOfPassed,
                      const std::vector<std::optional<double>>& seOfPassed, std::size_t& leftOut) {
  DSample sample;
  leftOut = 0;
  for (std::size_t i = 0; i < dOfPassed.size(); ++i) {
    // Past the end of seOfPassed the se counts as absent, which a rule with a limit rejects.
    const std::optional<double> se = i < seOfPassed.size() ? seOfPassed[i] : std::nullopt;
    if (!rule.Trusts(se)) {
      ++leftOut;
      continue;
    }
    sample.d.push_back(dOfPassed[i]);
    sample.se.push_back(se);
  }
  return sample;
}

std::optional<DFigures> ComputeDFigures(const DSample& sample) {
  const auto quartiles = ComputeQuartiles(sample.d);
  if (!quartiles) return std::nullopt;
  DFigures figures;
  figures.count = sample.d.size();
  figures.quartiles = *quartiles;
  // Holds a value, since the quartiles exist only for a non-empty sample.
  figures.medianAbsoluteDeviation = *MedianAbsoluteDeviation(sample.d, quartiles->median);
  std::vector<double> d;
  std::vector<double> se;
  for (std::size_t i = 0; i < sample.d.size(); ++i) {
    if (i < sample.se.size() && sample.se[i]) {
      d.push_back(sample.d[i]);
      se.push_back(*sample.se[i]);
    }
  }
  // Both vectors were filled in pairs, as WeightedMedian requires; empty ones give no median.
  figures.weightedMedian = WeightedMedian(d, se);
  return figures;
}
