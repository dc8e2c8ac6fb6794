/*
 * Fits a straight line in two passes, first the means and then the sums of deviations, and scales
 * the slope's standard error by a Student t quantile to get the 95 % half-width. A missing fit and
 * a missing interval travel as empty optionals, which the summary text turns into different
 * wording.
 */
#include "results/parasnis.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// t(0.975, v) for v = 1 to 30.
constexpr double kT975[30] = {
    12.706204736, 4.302652730, 3.182446305, 2.776445105, 2.570581836, 2.446911851,
    2.364624252,  2.306004135, 2.262157163, 2.228138852, 2.200985160, 2.178812830,
    2.160368656,  2.144786688, 2.131449546, 2.119905299, 2.109815578, 2.100922040,
    2.093024054,  2.085963447, 2.079613845, 2.073873068, 2.068657610, 2.063898562,
    2.059538553,  2.055529439, 2.051830516, 2.048407142, 2.045229642, 2.042272456};

// "%.3f" in the classic locale.
std::string Figure(double value) {
  // Ample for any finite double with three decimals, which needs at most 314 characters.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(text, end) : "?";
}

}  // namespace

std::string ParasnisSummaryText(const std::optional<ParasnisFit>& fit) {
  if (!fit) return "Parasnis, whole survey: none (nte does not vary)";
  std::string text = "Parasnis, whole survey: " + Figure(fit->slope);
  // The interval is symmetric about the slope: 2.771 with a half-width of 0.011 reads 2.760 to
  // 2.782.
  if (fit->halfWidth95) {
    text += " (95 % interval " + Figure(fit->slope - *fit->halfWidth95) + " to " +
            Figure(fit->slope + *fit->halfWidth95) + " if the residuals were independent)";
  }
  return text + " from " + std::to_string(fit->count) + " points";
}

double StudentT975(std::size_t degrees) {
  if (degrees == 0) return std::nan("");
  // The table starts at one degree of freedom, hence the shift by one; zero degrees have already
  // returned NaN.
  if (degrees <= 30) return kT975[degrees - 1];
  // Cornish-Fisher: t = z + g1/v + g2/v^2 + g3/v^3 + g4/v^4 (Abramowitz and Stegun 26.7.5).
  const double z = 1.959963984540054;
  const double z2 = z * z;
  const double g1 = (z2 + 1) * z / 4;
  const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
  const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
  const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
  const double v = static_cast<double>(degrees);
  // Nested form of the series in 1/v. For v = 31 the terms 1.95996 + 0.07653 + 0.00294 + 0.00009
  // give about 2.0395, just below the last table entry.
  return z + (g1 + (g2 + (g3 + g4 / v) / v) / v) / v;
}

std::optional<ParasnisFit> FitParasnis(const std::vector<double>& nte,
                                       const std::vector<double>& g) {
  const std::size_t n = nte.size();
  if (n < 2 || g.size() != n) return std::nullopt;
  long double sumX = 0;
  long double sumY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sumX += nte[i];
    sumY += g[i];
  }
  const long double meanX = sumX / n;
  const long double meanY = sumY / n;
  long double sxx = 0;
  long double sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double dx = nte[i] - meanX;
    sxx += dx * dx;
    sxy += dx * (g[i] - meanY);
  }
  // The negated comparison also rejects a NaN, so non-finite input or overflowing sums yield no
  // fit.
  if (!(sxx > 0) || !std::isfinite(sxx) || !std::isfinite(sxy)) return std::nullopt;
  const long double slope = sxy / sxx;
  ParasnisFit fit;
  fit.count = n;
  fit.slope = static_cast<double>(slope);
  // The fitted line passes through the point of the two means.
  fit.intercept = static_cast<double>(meanY - slope * meanX);
  // Two points leave no degrees of freedom for the residuals, and n - 2 would be a zero divisor
  // below.
  if (n < 3) return fit;
  // The residuals themselves, not Syy - slope Sxy, which cancels where the fit is close.
  long double residualSquares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double residual = (g[i] - meanY) - slope * (nte[i] - meanX);
    residualSquares += residual * residual;
  }
  // For nte 1, 2, 3 and g 2, 4, 7 the slope is 2.5, the squared residuals sum to 0.1667 and sxx is
  // 2, so se is 0.2887; times t(1) = 12.706 the half-width is 3.668.
  const long double se = std::sqrt(residualSquares / (n - 2) / sxx);
  const double halfWidth = static_cast<double>(StudentT975(n - 2) * se);
  // An overflow here drops only the interval; the slope and intercept are still returned.
  if (std::isfinite(halfWidth)) fit.halfWidth95 = halfWidth;
  return fit;
}
