#include "density/disk_ring_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "density/disk_ring_arithmetic.h"

// The result of the estimate: the zones' means, d and the standard error of d with the bound of
// its rounding.

using namespace disk_ring;

DiskRingResult DiskRingEstimate::Finish() const {
  const Zone& disk = zones_[kDisk];
  const Zone& ring = zones_[kRing];
  DiskRingResult result;
  result.n = static_cast<std::int32_t>(disk.count);
  result.N = static_cast<std::int32_t>(ring.count);
  if (result.n < minCount_ || result.N < minCount_) return result;
  result.passed = true;

  // A zone without rows (possible only with a minimum count of 0 or less) has the sum 0 and the
  // count 0: its mean is 0/0.
  result.p_nte = StoredQuotient(disk.nte, disk.count);
  result.p_faa = StoredQuotient(disk.faa, disk.count);
  result.p_pom = StoredQuotient(disk.pom, disk.count);
  result.P_nte = StoredQuotient(ring.nte, ring.count);
  result.P_faa = StoredQuotient(ring.faa, ring.count);
  result.P_pom = StoredQuotient(ring.pom, ring.count);

  const long double numerator = (static_cast<long double>(result.P_faa) - result.p_faa) -
                                (static_cast<long double>(result.P_pom) - result.p_pom);
  // The difference of two doubles is 0 in extended precision exactly when they are equal.
  const long double denominator = static_cast<long double>(result.P_nte) - result.p_nte;
  result.d = StoredQuotient(numerator, denominator);
  result.se_d = StandardError(result);
  return result;
}

namespace {

// The rounding of se(d), bounded from what Finish has in hand.
//
// A zone's spread sums (ZoneSpread) are double sums of c terms, each addition rounded once to
// nearest, starting from 0 (the first addition exact): with u = 2^-53 and g_k = k u / (1 - k u),
// a recursive sum of terms t_i is within g_(c-1) sum |t_i| of the exact sum, and a sum of rounded
// products within g_c sum |x_i y_i| of the exact one. The terms are the shifted values x_i of g and
// y_i of nte as stored (below, the "stored data"); with Q = sum x_i^2 <= gg / (1 - g_c), Cauchy and
// Schwarz give sum |x_i| <= sqrt(c Q) and sum |x_i y_i| <= sqrt(Qx Qy), so the sums alone bound
// their own errors: no extra sum on the path of every row.
//
// The centred moment M = sum x^2 - (sum x)^2 / c, its square (sum x)^2 taken in double and the
// rest in extended, is then within
//   g_c Qx + E1 (2 |sum x| + E1) / c + u (sum x)^2 / c + 4 uL (gg + (sum x)^2 / c),
//   E1 = g_(c-1) sqrt(c Qx),
// of the centred moment of the stored data, uL = 2^-64 covering the extended operations; the
// co-moment likewise. The stored data differ from the survey's values by the rounding of
// g = faa - pom and of the shifts (a shift common to all rows moves no centred moment):
// |e_i| <= u (1 + 3u) (2 |x_i| + |g0|) for g, <= u (1 + 2u) |y_i| for nte, so the error vector's
// length E has E^2 <= u^2 (1 + 3u)^2 2 (4 Qx + c g0^2) and E^2 <= u^2 (1 + 2u)^2 Qy. The length of
// a centred vector is a seminorm, so with a = sqrt(M) of the stored data a perturbation moves M
// by at most 2 a E + E^2 and the co-moment by at most ax Ey + Ex ay + Ex Ey.
//
// A zone's nte sum (Zone::nte) is a double sum of the same kind, so its mean is within
// g_(c-1) A / c + (u + 2 uL) |sum| / c of the exact mean, A = sum |nte_i| bounded both by
// c |nte0| + sqrt(c Qy) (1 + u) and by (|sum| + sqrt(c M_nte)) / (1 - g_(c-1)), the spread of
// nte about its mean, which is what keeps the bound tight in a flat patch whose nte are equal.
constexpr double kU = 0x1p-53;
constexpr double kUL = 0x1p-64;

double Gamma(double k) { return k * kU / (1 - k * kU); }

// The bounds are computed in double, a few roundings of relative 2^-53 each, nothing against the
// margin of kKnownToOneIn (ten); bounds of this kind lie far above the typical error anyway. The
// moments themselves are computed as they have always been, in extended precision.
constexpr double kKnownToOneIn = 10;

// The centred moments of one zone's stored data and the bounds of their errors.
struct ZoneMoments {
  long double gg, nteNte, gNte;      // centred, the square ones at least 0
  double errGg, errNteNte, errGNte;  // of the survey's values, not only of the stored data
  double meanNteError;               // of the zone's mean of nte, as Finish stores it
};

// One zone's moments from its nte sum, its first row's shifts and its spread sums; count at
// least 2.
ZoneMoments Moments(const double nteSum, const double g0, const double nte0, const double gSum,
                    const double nteSumShifted, const double gg, const double nteNte,
                    const double gNte, const std::uint32_t count) {
  const double c = count;
  const double gammaC = Gamma(c);
  const double gammaC1 = Gamma(c - 1);
  const double qG = gg / (1 - gammaC);
  const double qN = nteNte / (1 - gammaC);
  const double e1G = gammaC1 * std::sqrt(c * qG);
  const double e1N = gammaC1 * std::sqrt(c * qN);
  // The products of the sums are doubles, as the moments have always been computed.
  const double gSquare = gSum * gSum;
  const double nteSquare = nteSumShifted * nteSumShifted;
  const double gNteProduct = gSum * nteSumShifted;
  const auto computed = [&](double squares, double sum, double sumSquare, double q, double e1) {
    return gammaC * q + e1 * (2 * std::fabs(sum) + e1) / c + kU * sumSquare / c +
           4 * kUL * (squares + sumSquare / c);
  };
  const long double extendedCount = count;
  ZoneMoments m;
  m.gg = std::max(gg - gSquare / extendedCount, 0.0L);
  m.nteNte = std::max(nteNte - nteSquare / extendedCount, 0.0L);
  m.gNte = gNte - gNteProduct / extendedCount;
  const double errG = computed(gg, gSum, gSquare, qG, e1G);
  const double errN = computed(nteNte, nteSumShifted, nteSquare, qN, e1N);
  const double errGN = gammaC * std::sqrt(qG * qN) +
                       (e1G * std::fabs(nteSumShifted) + (std::fabs(gSum) + e1G) * e1N) / c +
                       kU * std::fabs(gNteProduct) / c +
                       4 * kUL * (std::fabs(gNte) + std::fabs(gNteProduct) / c);
  // The lengths of the centred stored data, and of the rounding of the data.
  const double aG = std::sqrt(static_cast<double>(m.gg) + errG);
  const double aN = std::sqrt(static_cast<double>(m.nteNte) + errN);
  const double eG = kU * (1 + 3 * kU) * std::sqrt(2 * (4 * qG + c * g0 * g0));
  const double eN = kU * (1 + 2 * kU) * std::sqrt(qN);
  m.errGg = errG + 2 * aG * eG + eG * eG;
  m.errNteNte = errN + 2 * aN * eN + eN * eN;
  m.errGNte = errGN + aG * eN + eG * aN + eG * eN;
  const double absoluteSum =
      std::min(c * std::fabs(nte0) + std::sqrt(c * qN) * (1 + kU),
               (std::fabs(nteSum) + std::sqrt(c) * (aN + eN)) / (1 - gammaC1));
  m.meanNteError = (gammaC1 * absoluteSum + (kU + 2 * kUL) * std::fabs(nteSum)) / c;
  return m;
}

}  // namespace

std::optional<double> DiskRingEstimate::StandardError(const DiskRingResult& result) const {
  if (!result.passed || result.n < 2 || result.N < 2) return std::nullopt;

  const auto moments = [this](int zoneIndex) {
    const ZoneSpread& s = spreads_[zoneIndex];
    const Zone& z = zones_[zoneIndex];
    return Moments(z.nte, g0_, nte0_, s.g, s.nte, s.gg, s.nteNte, s.gNte, z.count);
  };
  const ZoneMoments disk = moments(kDisk);
  const ZoneMoments ring = moments(kRing);
  const long double d = result.d;
  const long double deltaN = static_cast<long double>(result.P_nte) - result.p_nte;
  // Where the difference of the means of nte is no more than their rounding, d is a quotient of
  // rounding and has no standard error.
  if (!(std::fabs(deltaN) > kKnownToOneIn * (disk.meanNteError + ring.meanNteError))) {
    return std::nullopt;
  }

  // One zone's share of V(dG), V(dN) and C(dG, dN): its centred moments over (count - 1) count.
  const long double diskScale = 1 / ((static_cast<long double>(result.n) - 1) * result.n);
  const long double ringScale = 1 / ((static_cast<long double>(result.N) - 1) * result.N);
  const long double varianceG = ring.gg * ringScale + disk.gg * diskScale;
  const long double varianceN = ring.nteNte * ringScale + disk.nteNte * diskScale;
  const long double covariance = ring.gNte * ringScale + disk.gNte * diskScale;
  const long double bracket = varianceG - 2 * d * covariance + d * d * varianceN;
  // The bracket is the variance of the difference of the zones' means of the residual g - d nte,
  // never below zero in exact arithmetic. Where its terms cancel to within their rounding (a flat
  // patch whose nte differ only by rounding gives a d of 1e14 and d^2 V(dN) of pure rounding), the
  // rest is rounding too, and a clamp to zero would call it certainty: se(d) is absent unless the
  // bracket is known to a tenth, which makes its square root right to 5 % (and dN, known to a
  // tenth above, se(d) to about 15 %).
  const long double bracketError =
      ring.errGg * ringScale + disk.errGg * diskScale +
      2 * std::fabs(d) * (ring.errGNte * ringScale + disk.errGNte * diskScale) +
      d * d * (ring.errNteNte * ringScale + disk.errNteNte * diskScale) +
      8 * static_cast<long double>(kUL) *
          (varianceG + 2 * std::fabs(d * covariance) + d * d * varianceN);
  if (!(bracket > kKnownToOneIn * bracketError)) return std::nullopt;
  const double se = Store(std::sqrt(bracket) / std::fabs(deltaN));
  if (!std::isfinite(se) || se == 0) return std::nullopt;
  return se;
}
