/*
 * Finds points with equal x and y in one pass through a hash map, then reports each group and, if
 * asked, merges it into its first point. Groups are lists of indexes into outcome.points, so no
 * point may move before the final loop has built the shorter list.
 */
#include "import/repeated_stations.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

namespace {

// The shifts and the constant make the order count, so that swapped coordinates such as (1, 2) and
// (2, 1) do not collide by symmetry.
struct XyHash {
  std::size_t operator()(const std::pair<double, double>& xy) const noexcept {
    const std::size_t h = std::hash<double>{}(xy.first);
    return h ^ (std::hash<double>{}(xy.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

}  // namespace

void GatherRepeats(ImportOutcome& outcome, bool mean) {
  std::unordered_map<std::pair<double, double>, std::size_t, XyHash> firstOf;
  firstOf.reserve(outcome.points.size());
  std::vector<std::vector<std::size_t>> members;  // per group, the indexes of its points
  std::unordered_map<std::size_t, std::size_t> groupOfFirst;
  // A group opens at its second point, which also enters the first. With points at P, Q, P, P,
  // members ends as {{0, 2, 3}}, points 2 and 3 get sameXyAs 0, and sharedXy grows by 2.
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    ImportedPoint& p = outcome.points[i];
    // -0 and 0 are one coordinate to the point store.
    const auto [found, added] = firstOf.emplace(std::pair{p.x + 0.0, p.y + 0.0}, i);
    if (added) continue;
    const std::size_t first = found->second;
    auto [group, newGroup] = groupOfFirst.emplace(first, members.size());
    if (newGroup) members.push_back({first});
    members[group->second].push_back(i);
    p.sameXyAs = first;
    ++outcome.sharedXy;
  }
  // This must come before the averaging, which overwrites the first point's faa: readings of 10,
  // 12 and 9 give a spread of 3.
  for (const std::vector<std::size_t>& indexes : members) {
    RepeatGroup group;
    group.x = outcome.points[indexes[0]].x;
    group.y = outcome.points[indexes[0]].y;
    double low = outcome.points[indexes[0]].faa;
    double high = low;
    for (const std::size_t i : indexes) {
      group.lines.push_back(outcome.points[i].line);
      low = std::min(low, outcome.points[i].faa);
      high = std::max(high, outcome.points[i].faa);
    }
    group.faaSpreadMgal = high - low;
    outcome.repeats.push_back(std::move(group));
  }
  if (!mean || members.empty()) return;

  std::vector<bool> dropped(outcome.points.size(), false);
  for (const std::vector<std::size_t>& indexes : members) {
    ImportedPoint& first = outcome.points[indexes[0]];
    double nte = 0, faa = 0, pom = 0, height = 0;
    for (const std::size_t i : indexes) {
      height += outcome.points[i].heightM;
      nte += outcome.points[i].nte;
      faa += outcome.points[i].faa;
      pom += outcome.points[i].pom;
      if (i != indexes[0]) dropped[i] = true;
    }
    const double n = static_cast<double>(indexes.size());
    first.nte = nte / n;
    first.faa = faa / n;
    first.pom = pom / n;
    first.heightM = height / n;
    first.readings = indexes.size();
  }
  std::vector<ImportedPoint> kept;
  // sharedXy counts the points after the first in each group, the same ones that are dropped: 4
  // points with 2 shared leave 2.
  kept.reserve(outcome.points.size() - outcome.sharedXy);
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    if (dropped[i]) continue;
    kept.push_back(std::move(outcome.points[i]));
    kept.back().sameXyAs.reset();
  }
  outcome.points = std::move(kept);
}
