#include "density/field_shrinkage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "base/split_mix64.h"

namespace {

// The value at rank floor(q (n - 1)) of `values` (reordered), n > 0.
double Quantile(std::vector<double>& values, double q) {
  const std::size_t at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// |N(0, 2)| has its lower quartile at sqrt(2) Phi^-1(0.625).
constexpr double kLowerQuartileOfAbsDifference = 1.4142135623730951 * 0.31863936396437515;

// The trim of the noise's differences, in noise sd, and the variance of a standard normal value
// within it: 1 - 2 c phi(c) / (2 Phi(c) - 1) for c = 2.5.
constexpr double kNoiseTrim = 2.5;
constexpr double kTrimmedVariance = 0.911256;

// The indices of `local` one per position (the first of each), in the order of (x, y).
std::vector<std::size_t> DistinctPositions(const std::vector<LocalValue>& local) {
  std::vector<std::size_t> distinct(local.size());
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = i;
  std::sort(distinct.begin(), distinct.end(), [&](std::size_t a, std::size_t b) {
    return local[a].x < local[b].x ||
           (local[a].x == local[b].x && (local[a].y < local[b].y ||
                                         (local[a].y == local[b].y && a < b)));
  });
  distinct.erase(std::unique(distinct.begin(), distinct.end(),
                             [&](std::size_t a, std::size_t b) {
                               return local[a].x == local[b].x && local[a].y == local[b].y;
                             }),
                 distinct.end());
  return distinct;
}

// |m_a - m_b| of pairs of far stations, drawn from the field's own seed: those L to 2 L apart,
// else every pair beyond L, else the most distant quarter of those drawn (kShrinkMinPairs).
std::vector<double> FarDifferences(const std::vector<LocalValue>& local,
                                   const std::vector<std::size_t>& distinct,
                                   double pairDistanceM) {
  const std::size_t n = distinct.size();
  const double near = pairDistanceM * pairDistanceM;
  const double far = 4 * near;
  std::vector<double> differences;
  std::vector<double> beyond;  // of pairs farther than 2 L
  std::vector<std::pair<double, double>> drawn;  // squared distance, |difference|
  // The field's own seed ("field" in ASCII).
  SplitMix64 draws(0x6669656c64ULL);
  const std::size_t maxDraws = std::min<std::size_t>(kShrinkPairDraws, n * (n - 1));
  for (std::size_t k = 0; k < maxDraws && differences.size() < kShrinkPairsKept; ++k) {
    const LocalValue& a = local[distinct[draws.Below(n)]];
    const LocalValue& b = local[distinct[draws.Below(n)]];
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double squared = dx * dx + dy * dy;
    if (squared == 0) continue;
    const double difference = std::fabs(a.m - b.m);
    if (squared >= near && squared <= far) differences.push_back(difference);
    if (squared > far && beyond.size() < kShrinkPairsKept) beyond.push_back(difference);
    if (drawn.size() < kShrinkPairsKept * 4) drawn.emplace_back(squared, difference);
  }
  if (differences.size() < kShrinkMinPairs && beyond.size() >= kShrinkMinPairs) {
    // Stations in groups farther apart than 2 L: every pair beyond L.
    differences.insert(differences.end(), beyond.begin(), beyond.end());
  } else if (differences.size() < kShrinkMinPairs) {
    // A survey smaller than the distance: its most distant pairs.
    std::sort(drawn.begin(), drawn.end());
    differences.clear();
    for (std::size_t k = drawn.size() - drawn.size() / 4; k < drawn.size(); ++k) {
      differences.push_back(drawn[k].second);
    }
  }
  return differences;
}

// The noise sd sigma of the local values from the far pairs' differences (not empty): a first
// sigma from their lower quartile, then trimmed step by step.
double NoiseSd(std::vector<double>& differences) {
  double sigma = Quantile(differences, 0.25) / kLowerQuartileOfAbsDifference;
  // Pairs that straddle a contact differ by the step as well: trimmed away step by step, each
  // step keeping the differences within kNoiseTrim noise sd of pure noise (sqrt(2) sigma) and
  // taking sigma from their mean square, corrected for the trim. Pure noise is a fixed point.
  for (int step = 0; step < 50 && sigma > 0; ++step) {
    const double limit = kNoiseTrim * std::sqrt(2.0) * sigma;
    double squares = 0;
    std::size_t kept = 0;
    for (const double d : differences) {
      if (d <= limit) {
        squares += d * d;
        ++kept;
      }
    }
    if (kept == 0) break;
    const double next = std::sqrt(squares / static_cast<double>(kept) / 2 / kTrimmedVariance);
    const bool settled = std::fabs(next - sigma) <= 1e-9 * sigma;
    sigma = next;
    if (settled) break;
  }
  return sigma;
}

// K, the patches of independent noise: the occupied squares of side L / 2.
std::size_t NoisePatches(const std::vector<LocalValue>& local,
                         const std::vector<std::size_t>& distinct, double pairDistanceM) {
  const double cell = pairDistanceM / 2;
  std::set<std::pair<long long, long long>> cells;
  for (const std::size_t i : distinct) {
    cells.emplace(static_cast<long long>(std::floor(local[i].x / cell)),
                  static_cast<long long>(std::floor(local[i].y / cell)));
  }
  return cells.size();
}

// tau^2 by the moments of the weighted deviations (DerSimonian and Laird, the reference taken as
// known, in its positive part), with figures.meanZ2 and figures.varies; `noise` gives a
// station's s.
template <typename Noise>
double BetweenVariance(const std::vector<LocalValue>& local,
                       const std::vector<std::size_t>& distinct, double reference,
                       const Noise& noise, ShrinkageFigures& figures) {
  // Q = sum w (m - ref)^2 with w = 1 / s^2, so that stations whose value is poorly known (few
  // estimates, near the edges) count as little as they should.
  double q = 0;
  double sumW = 0;
  double sumW2 = 0;
  double excess = 0;  // where no station has an s above 0: the plain mean square
  std::size_t counted = 0;
  for (const std::size_t i : distinct) {
    const double s = noise(local[i]);
    const double offset = local[i].m - reference;
    excess += offset * offset;
    if (s > 0) {
      const double w = 1 / (s * s);
      q += w * offset * offset;
      sumW += w;
      sumW2 += w * w;
      ++counted;
    }
  }
  if (counted == 0) {
    figures.varies = excess > 0;
    return figures.varies ? excess / static_cast<double>(distinct.size()) : 0;
  }
  figures.meanZ2 = q / static_cast<double>(counted);
  const double spread = sumW - sumW2 / sumW;
  // The excess of Q over what the noise allows (n times acceptAbove, not n alone: the noise of
  // neighbouring stations is shared, so Q / n scatters by sqrt(2 / K) about 1, not by
  // sqrt(2 / n)), by the moments, and 0 where there is none. tau^2 grows from 0 as Q passes that
  // allowance, so that a survey near it (a few stations more or less) gets nearly the same field
  // on either side rather than the reference on one and the local values on the other.
  const double allowed = figures.acceptAbove * static_cast<double>(counted);
  const double moment = spread > 0 ? (q - allowed) / spread : 0;
  figures.varies = moment > 0;
  return figures.varies ? moment : 0;
}

}  // namespace

ShrinkResult ShrinkTowardReference(const std::vector<LocalValue>& local, double reference,
                                   double pairDistanceM) {
  ShrinkResult result;
  result.values.resize(local.size());
  for (std::size_t i = 0; i < local.size(); ++i) result.values[i] = {local[i].m, local[i].se};
  const std::vector<std::size_t> distinct = DistinctPositions(local);
  const std::size_t n = distinct.size();
  if (n < 2) return result;

  ShrinkageFigures figures;
  figures.pairDistanceM = pairDistanceM;
  std::vector<double> differences = FarDifferences(local, distinct, pairDistanceM);
  if (differences.empty()) return result;
  figures.noisePairs = differences.size();
  figures.noiseSd = NoiseSd(differences);

  std::vector<double> standardErrors;
  standardErrors.reserve(n);
  for (const std::size_t i : distinct) standardErrors.push_back(local[i].se);
  const double medianSe = Quantile(standardErrors, 0.5);
  figures.seScale = medianSe > 0 ? std::max(1.0, figures.noiseSd / medianSe) : 1.0;
  // A station's noise: its se scaled, or the measured noise where no se says more.
  const auto noise = [&](const LocalValue& v) {
    return medianSe > 0 ? figures.seScale * v.se : figures.noiseSd;
  };

  figures.patches = NoisePatches(local, distinct, pairDistanceM);
  const double patches = static_cast<double>(figures.patches);
  figures.acceptAbove = 1 + 1.96 * std::sqrt(2 / patches);
  const double tau2 = BetweenVariance(local, distinct, reference, noise, figures);
  figures.betweenSd = std::sqrt(tau2);
  const double choice = 2 / std::max(patches - 2, 1.0);

  for (std::size_t i = 0; i < local.size(); ++i) {
    const double s = noise(local[i]);
    const double offset = local[i].m - reference;
    const double total = s * s + tau2;
    const double b = total > 0 ? s * s / total : 1.0;
    result.values[i].rho = reference + (1 - b) * offset;
    result.values[i].se = std::sqrt(s * s * (1 - b) + choice * b * b * offset * offset);
  }
  result.figures = figures;
  return result;
}
