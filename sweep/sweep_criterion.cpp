#include "sweep/sweep_criterion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

StationNeighbours FindStationNeighbours(const std::vector<PointRecord>& points, double radiusM) {
  StationNeighbours out;
  out.start.assign(points.size() + 1, 0);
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
  for (std::size_t i = 0; i < points.size(); ++i) {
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
          if (squared > 0 && squared <= limit) out.list.push_back(it->second);
        }
      }
    }
    out.start[i + 1] = static_cast<std::uint32_t>(out.list.size());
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

std::optional<double> Roughness(const std::vector<PointRecord>& points,
                                const StationNeighbours& neighbours,
                                const std::vector<double>& rho, double squareM) {
  std::map<std::pair<long long, long long>, Square> squares;
  std::size_t stations = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint32_t first = neighbours.start[i];
    const std::uint32_t end = neighbours.start[i + 1];
    if (end == first) continue;
    double b = 0;
    double nte = 0;
    for (std::uint32_t k = first; k < end; ++k) {
      const std::uint32_t j = neighbours.list[k];
      const PointRecord& p = points[j];
      b += p.faa - p.pom - rho[j] * p.nte;
      nte += p.nte;
    }
    const double count = static_cast<double>(end - first);
    const PointRecord& p = points[i];
    const double r = p.faa - p.pom - rho[i] * p.nte - b / count;
    const double q = p.nte - nte / count;
    Square& square = squares[{static_cast<long long>(std::floor(p.x / squareM)),
                              static_cast<long long>(std::floor(p.y / squareM))}];
    square.rq += r * q;
    square.qq += q * q;
    square.rr += r * r;
    ++square.n;
    ++stations;
  }
  double sum = 0;
  bool any = false;
  for (const auto& [key, s] : squares) {
    if (s.n < 3 || !(s.qq > 0)) continue;
    const double fitted = s.rq * s.rq / s.qq;
    const double noise = std::max(0.0, s.rr - fitted) / static_cast<double>(s.n - 1);
    sum += fitted - noise;
    any = true;
  }
  if (!any || stations == 0) return std::nullopt;
  return sum / static_cast<double>(stations);
}

}  // namespace

PairCriterion EvaluatePairCriterion(const std::vector<PointRecord>& points,
                                    const StationNeighbours& neighbours,
                                    const std::vector<FieldEstimate>& trusted, double reference,
                                    double outerM, double rockLow, double rockHigh) {
  PairCriterion best;
  std::vector<FieldStation> stations;
  stations.reserve(points.size());
  for (const PointRecord& p : points) stations.push_back({p.x, p.y});
  std::vector<double> rho(points.size());
  for (const double factor : kFieldRadiusFactors) {
    FieldSettings settings;
    settings.radiusM = factor * outerM;
    settings.windowRadiusM = outerM;
    settings.shrinkTo = reference;
    const DensityField field = ComputeDensityField(trusted, stations, settings);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::optional<double>& value = field.values[i].rho;
      rho[i] = value && *value >= rockLow && *value <= rockHigh ? *value : reference;
    }
    const std::optional<double> value = Roughness(points, neighbours, rho, settings.radiusM);
    if (value && (!best.value || *value < *best.value)) {
      best.value = value;
      best.fieldRadiusM = settings.radiusM;
    }
  }
  return best;
}
