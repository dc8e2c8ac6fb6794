#include "sweep/sweep_criterion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

JudgedStations FindJudgedStations(const std::vector<PointRecord>& points, double radiusM) {
  JudgedStations out;
  out.start.push_back(0);
  if (points.empty() || !(radiusM > 0)) return out;
  // A grid of squares of the radius's side: a station's neighbours lie in its square and the
  // eight around it.
  std::vector<std::pair<std::pair<long long, long long>, std::uint32_t>> cells(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    cells[i] = {{static_cast<long long>(std::floor(points[i].x / radiusM)),
                 static_cast<long long>(std::floor(points[i].y / radiusM))},
                static_cast<std::uint32_t>(i)};
  }
  std::sort(cells.begin(), cells.end());
  const auto find = [&](long long cx, long long cy) {
    const auto key = std::make_pair(std::make_pair(cx, cy), std::uint32_t{0});
    return std::lower_bound(cells.begin(), cells.end(), key);
  };
  const double limit = radiusM * radiusM;
  const auto neighboursOf = [&](std::size_t i, std::vector<std::uint32_t>& found) {
    found.clear();
    const long long cx = static_cast<long long>(std::floor(points[i].x / radiusM));
    const long long cy = static_cast<long long>(std::floor(points[i].y / radiusM));
    for (long long gx = cx - 1; gx <= cx + 1; ++gx) {
      for (long long gy = cy - 1; gy <= cy + 1; ++gy) {
        for (auto it = find(gx, gy); it != cells.end() && it->first == std::make_pair(gx, gy);
             ++it) {
          const PointRecord& p = points[it->second];
          const double dx = p.x - points[i].x;
          const double dy = p.y - points[i].y;
          const double squared = dx * dx + dy * dy;
          if (squared > 0 && squared <= limit) found.push_back(it->second);
        }
      }
    }
  };
  // Every station where they number kCriterionFieldStations or fewer; else a subset whose step
  // follows from the neighbours of a station on average, from a sample.
  std::vector<std::uint32_t> found;
  std::size_t step = 1;
  if (points.size() > kCriterionFieldStations) {
    std::size_t sampled = 0;
    std::size_t total = 0;
    const std::size_t sampleStep = std::max<std::size_t>(1, points.size() / 1000);
    for (std::size_t i = 0; i < points.size(); i += sampleStep) {
      neighboursOf(i, found);
      total += found.size();
      ++sampled;
    }
    const double perStation = 1 + static_cast<double>(total) / static_cast<double>(sampled);
    const double wanted = static_cast<double>(kCriterionFieldStations) / perStation;
    step = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(static_cast<double>(points.size()) / wanted)));
  }
  std::vector<std::uint32_t> slotOf(points.size(), UINT32_MAX);
  if (step == 1) {
    // The field at every station, as the companion makes it (its shrinkage sees them all).
    for (std::size_t i = 0; i < points.size(); ++i) {
      slotOf[i] = static_cast<std::uint32_t>(i);
      out.fieldStations.push_back(static_cast<std::uint32_t>(i));
    }
  }
  const auto slot = [&](std::uint32_t i) {
    if (slotOf[i] == UINT32_MAX) {
      slotOf[i] = static_cast<std::uint32_t>(out.fieldStations.size());
      out.fieldStations.push_back(i);
    }
    return slotOf[i];
  };
  for (std::size_t i = 0; i < points.size(); i += step) {
    neighboursOf(i, found);
    if (found.empty()) continue;
    out.station.push_back(static_cast<std::uint32_t>(i));
    out.slot.push_back(slot(static_cast<std::uint32_t>(i)));
    for (const std::uint32_t j : found) out.neighbours.push_back(slot(j));
    out.start.push_back(static_cast<std::uint32_t>(out.neighbours.size()));
  }
  return out;
}

namespace {

struct Square {
  double rq = 0;
  double qq = 0;
  double rr = 0;
  std::size_t n = 0;
};

struct Judged {
  double value = 0;
  double se = 0;
};

// `rho` holds the field's density at each of judged.fieldStations; a judged station whose place
// `kept` marks 0 is not judged (its field is the reference by the rock range, and the anomaly it
// keeps there is what the rule keeps, not the field's error), though it is a neighbour as any.
std::optional<Judged> Roughness(const std::vector<PointRecord>& points,
                                const JudgedStations& judged, const std::vector<double>& rho,
                                const std::vector<char>& kept, double squareM) {
  std::map<std::pair<long long, long long>, Square> squares;
  std::size_t judgedCount = 0;
  for (std::size_t k = 0; k < judged.station.size(); ++k) {
    if (!kept[judged.slot[k]]) continue;
    ++judgedCount;
    double b = 0;
    double nte = 0;
    for (std::uint32_t m = judged.start[k]; m < judged.start[k + 1]; ++m) {
      const std::uint32_t place = judged.neighbours[m];
      const PointRecord& n = points[judged.fieldStations[place]];
      b += n.faa - n.pom - rho[place] * n.nte;
      nte += n.nte;
    }
    const double count = static_cast<double>(judged.start[k + 1] - judged.start[k]);
    const PointRecord& p = points[judged.station[k]];
    const double r = p.faa - p.pom - rho[judged.slot[k]] * p.nte - b / count;
    const double q = p.nte - nte / count;
    Square& square = squares[{static_cast<long long>(std::floor(p.x / squareM)),
                              static_cast<long long>(std::floor(p.y / squareM))}];
    square.rq += r * q;
    square.qq += q * q;
    square.rr += r * r;
    ++square.n;
  }
  // The squares' parts, summed in the order of the squares.
  std::vector<double> parts;
  for (const auto& [key, s] : squares) {
    if (s.n < 3 || !(s.qq > 0)) continue;
    const double fitted = s.rq * s.rq / s.qq;
    const double noise = std::max(0.0, s.rr - fitted) / static_cast<double>(s.n - 1);
    parts.push_back(fitted - noise);
  }
  if (parts.empty()) return std::nullopt;
  double sum = 0;
  for (const double part : parts) sum += part;
  const double count = static_cast<double>(parts.size());
  double scatter = 0;
  for (const double part : parts) scatter += (part - sum / count) * (part - sum / count);
  const double stations = static_cast<double>(judgedCount);
  // The squares taken as independent: the standard error of their sum is sqrt(J) times their
  // sample standard deviation (0 for a single square).
  const double se = parts.size() > 1 ? std::sqrt(count * scatter / (count - 1)) / stations : 0;
  return Judged{sum / stations, se};
}

}  // namespace

PairCriterion OneStandardErrorChoice(const std::vector<PairCriterion>& tried) {
  std::optional<std::size_t> least;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (tried[i].value && (!least || *tried[i].value < *tried[*least].value)) least = i;
  }
  if (!least) return {};
  const double within = *tried[*least].value + tried[*least].se;
  for (const PairCriterion& c : tried) {
    if (c.value && *c.value <= within) return c;
  }
  return tried[*least];
}

PairCriterion EvaluatePairCriterion(const std::vector<PointRecord>& points,
                                    const JudgedStations& judged,
                                    const std::vector<FieldEstimate>& trusted, double reference,
                                    double outerM, double rockLow, double rockHigh) {
  if (judged.station.empty()) return {};
  // A reference no rock has would be the field wherever the field follows no local value: such a
  // pair has no field to judge.
  if (!(reference >= rockLow && reference <= rockHigh)) return {};
  std::vector<FieldStation> stations;
  stations.reserve(points.size());
  for (const PointRecord& p : points) stations.push_back({p.x, p.y});
  // The windows' balance depends on the pair alone: worked out once for both field radii.
  std::size_t leftOut = 0;
  const std::vector<FieldEstimate> balanced =
      BalancedEstimates(trusted, stations, outerM, kMaxWindowOffset, 0, leftOut);
  std::vector<FieldStation> targets;
  targets.reserve(judged.fieldStations.size());
  for (const std::uint32_t i : judged.fieldStations) targets.push_back(stations[i]);
  std::vector<double> rho(targets.size());
  std::vector<char> kept(targets.size());
  // The largest field radius first: of fields the criterion cannot tell apart, the smoothest.
  // With the smaller first, one station density's seeds took field radii a factor 4 apart where
  // the criterion of the two barely differed (docs/sweep.md).
  std::vector<PairCriterion> tried;
  for (auto factor = std::rbegin(kFieldRadiusFactors); factor != std::rend(kFieldRadiusFactors);
       ++factor) {
    FieldSettings settings;
    settings.radiusM = *factor * outerM;
    settings.windowRadiusM = outerM;
    settings.balanced = true;
    settings.shrinkTo = reference;
    settings.rockRange = RockRange{rockLow, rockHigh};
    const DensityField field = ComputeDensityField(balanced, targets, settings);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const std::optional<double>& value = field.values[k].rho;
      rho[k] = value && *value >= rockLow && *value <= rockHigh ? *value : reference;
      kept[k] = !field.values[k].nearOutside;
    }
    if (const std::optional<Judged> judgedField =
            Roughness(points, judged, rho, kept, settings.radiusM)) {
      tried.push_back({judgedField->value, judgedField->se, settings.radiusM});
    }
  }
  return OneStandardErrorChoice(tried);
}
