#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The Parasnis density of a whole survey: the least-squares slope of g = faa - pom against nte,
// with an intercept, over every usable point (each point's own values, not its zones'). It is the
// survey-wide reference beside the local figures of d: where the regional field is correlated
// with the relief, it absorbs that correlation, which the local disk-and-ring quotient avoids.

struct ParasnisFit {
  std::size_t count = 0;  // points in the fit
  double slope = 0;       // the Parasnis density, g/cm3 when nte is in mGal per g/cm3
  double intercept = 0;   // mGal
  // The 95 % interval of the slope, slope -+ t(0.975, count - 2) * se(slope). It assumes that the
  // residuals are independent and of one variance; survey residuals are correlated in space, so
  // the true interval is wider. Absent with fewer than three points.
  std::optional<double> halfWidth95;
};

// The fit of `g` on `nte` (parallel, same length). Nothing with fewer than two points or when nte
// does not vary. The sums are taken about the means (two passes in long double), so a survey whose
// nte lies far from zero but varies little keeps its digits.
std::optional<ParasnisFit> FitParasnis(const std::vector<double>& nte, const std::vector<double>& g);

// The 0.975 quantile of Student's t with `degrees` (at least 1) degrees of freedom: tabulated up to
// 30, beyond that the Cornish-Fisher expansion about the normal quantile (error below 1e-6).
double StudentT975(std::size_t degrees);

// "Parasnis, whole survey: 2.771 (95 % interval 2.760 to 2.782 if the residuals were independent)
// from 20000 points", the line the companion, the sweep and the pictures show beside the local
// figures; "Parasnis, whole survey: none (nte does not vary)" without a fit.
std::string ParasnisSummaryText(const std::optional<ParasnisFit>& fit);
