#include "terrain/prism.h"

#include <cmath>

namespace {

// ln(u + r) with r = sqrt(u² + v²), v² = the sum of the squares of the other two coordinates:
// for u < 0, u + r loses its digits, and (r² − u²)/(r − u) = v²/(r − u) keeps them.
double LogPlusR(double u, double r, double v2) {
  return u >= 0 ? std::log(u + r) : std::log(v2 / (r - u));
}

// The corner term x ln(y + r) + y ln(x + r) − z atan(xy / (z r)); each part vanishes where its
// factor does, also where its logarithm would not be defined.
double CornerTerm(double x, double y, double z) {
  const double x2 = x * x, y2 = y * y, z2 = z * z;
  const double r = std::sqrt(x2 + y2 + z2);
  double term = 0;
  if (x != 0) term += x * LogPlusR(y, r, x2 + z2);
  if (y != 0) term += y * LogPlusR(x, r, y2 + z2);
  if (z != 0 && x != 0 && y != 0) term -= z * std::atan(x * y / (z * r));
  return term;
}

}  // namespace

double PrismAttraction(double x1, double x2, double y1, double y2, double z1, double z2) {
  // The attraction down is G ∫∫ (1/r(z2) − 1/r(z1)) dx dy, and ∫∫ dx dy / r is the corner term.
  double sum = 0;
  const double xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        const double sign = ((i + j + k) % 2 == 1) ? -1.0 : 1.0;
        // + for (x2, y2, z2): the upper limit of each of the three integrals.
        sum -= sign * CornerTerm(xs[i], ys[j], zs[k]);
      }
    }
  }
  return kUnitDensityGMgalPerM * sum;
}

InverseDistance InverseDistanceAt(double x, double y, double z) {
  const double r2 = x * x + y * y + z * z;
  const double inv = 1 / std::sqrt(r2);
  const double inv3 = inv / r2;
  const double inv5 = inv3 / r2;
  InverseDistance d;
  d.f = inv;
  d.fxx = (3 * x * x - r2) * inv5;
  d.fyy = (3 * y * y - r2) * inv5;
  d.fzz = (3 * z * z - r2) * inv5;
  d.fxy = 3 * x * y * inv5;
  d.fxz = 3 * x * z * inv5;
  d.fyz = 3 * y * z * inv5;
  return d;
}

double CorrectedLineMass(double x, double y, double ax, double ay, double z1, double z2) {
  const InverseDistance top = InverseDistanceAt(x, y, z2);
  const InverseDistance bottom = InverseDistanceAt(x, y, z1);
  const double cx = ax * ax / 24, cy = ay * ay / 24;
  const double upper = top.f + cx * top.fxx + cy * top.fyy;
  const double lower = bottom.f + cx * bottom.fxx + cy * bottom.fyy;
  return kUnitDensityGMgalPerM * ax * ay * (upper - lower);
}
