#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "results/result_statistics.h"

// Which passed points the figures of d and the pictures' ranges come from. Where disk and ring
// hardly differ in relief, d swings far (to +-50 on a real survey) and its standard error says so.
// Where se(d) is known, the trusted points are the passed points whose se(d) is at most
// kTrustedSeFactor times the median se(d) of the passed points; where no passed point has an
// se(d), every passed point is trusted. The figures and the ranges of the companion's summary, the
// map program and the result view all come from this one rule.

inline constexpr double kTrustedSeFactor = 2;

struct TrustRule {
  // Both absent when no passed point has an se(d): every passed point is then trusted.
  std::optional<double> medianSe;
  std::optional<double> seLimit;  // kTrustedSeFactor times medianSe

  // A passed point with this se(d) (absent when it has none) is trusted.
  bool Trusts(const std::optional<double>& se) const {
    return !seLimit || (se.has_value() && *se <= *seLimit);
  }
};

// The rule for the passed points with these se(d), each absent where it is not known.
TrustRule MakeTrustRule(const std::vector<std::optional<double>>& seOfPassed);

// d and se(d) of the points that figures come from, in the same order.
struct DSample {
  std::vector<double> d;
  std::vector<std::optional<double>> se;
};

// The trusted among the passed points (`seOfPassed` parallel to `dOfPassed`, or empty when se(d)
// is not known at all); `leftOut` counts the others.
DSample SelectTrusted(const TrustRule& rule, const std::vector<double>& dOfPassed,
                      const std::vector<std::optional<double>>& seOfPassed, std::size_t& leftOut);

// The robust figures of a sample of d.
struct DFigures {
  std::size_t count = 0;
  Quartiles quartiles;
  double medianAbsoluteDeviation = 0;    // the median of |d - median|, unscaled
  std::optional<double> weightedMedian;  // weighted by 1 / se(d)^2; nothing without any se(d)
};

// Nothing for an empty sample. The weighted median comes from the points that have an se(d).
std::optional<DFigures> ComputeDFigures(const DSample& sample);
