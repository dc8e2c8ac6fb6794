#include "store/point_index.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "points/conversion_error.h"
#include "store/point_table.h"
#include "store/sqlite_query.h"

namespace {

// Below this magnitude every integer is a double, so an integer key compares with a bound as its
// double does.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// The stored value of a key column as the double that compares with any bound exactly as SQLite
// compares the stored value: a real as itself (finite), an integer below 2^53 in magnitude as its
// double. Nothing for any other value.
std::optional<double> ReadKey(const SqliteQuery& query, int column) {
  const SqliteColumnType type = query.ColumnType(column);
  if (type != SqliteColumnType::Integer && type != SqliteColumnType::Float) return std::nullopt;
  const double value = query.ColumnDouble(column);
  if (!std::isfinite(value)) return std::nullopt;
  if (type == SqliteColumnType::Integer && std::fabs(value) >= kExactIntegerLimit) {
    return std::nullopt;
  }
  return value;
}

struct RefusedBuild {
  IndexRefusal refusal;
};

}  // namespace

PointIndexBuild PointIndex::Make(SqliteDb& db, char decimalSeparator, double outerRadiusM) {
  PointIndexBuild build;
  if (decimalSeparator != '.' && decimalSeparator != ',') {
    build.refusal = IndexRefusal::kSeparator;
    return build;
  }
  PointIndex index;
  try {
    std::vector<double>& xs = index.xs_;
    std::vector<double>& ys = index.ys_;
    std::vector<NeighbourRow>& values = index.values_;
    double yMax = -std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    {
      SqliteQuery scan = db.RunQuery(kScanQuery);
      while (!scan.AtEnd()) {
        // The key first: ReadNeighbour may turn a column into text.
        const std::optional<double> x = ReadKey(scan, 0);
        const std::optional<double> y = ReadKey(scan, 1);
        if (!x || !y) throw RefusedBuild{IndexRefusal::kInexactKey};
        // Ranks then follow the key order of the doubles, which the windows rely on.
        if (!xs.empty() && !(xs.back() < *x || (xs.back() == *x && ys.back() < *y))) {
          throw RefusedBuild{IndexRefusal::kKeyOrder};
        }
        if (xs.size() == std::numeric_limits<std::uint32_t>::max()) {
          throw RefusedBuild{IndexRefusal::kScanFailed};
        }
        try {
          values.push_back(ReadNeighbour(scan, decimalSeparator));
        } catch (const ConversionError&) {
          throw RefusedBuild{IndexRefusal::kUnreadableValue};
        }
        xs.push_back(*x);
        ys.push_back(*y);
        yMin = std::min(yMin, *y);
        yMax = std::max(yMax, *y);
        scan.Advance();
      }
      scan.Finalize();
    }
    const std::size_t rows = xs.size();
    index.ranks_.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) index.ranks_[i] = static_cast<std::uint32_t>(i);

    // Bands as high as the outer radius, so a window meets three, the middle one whole; never
    // more bands than rows. Any band layout gives the same windows: it only decides what is
    // looked at.
    const double rowCount = static_cast<double>(rows);
    const double extent = yMax - yMin;
    std::size_t bandCount = 1;
    if (rows > 1 && std::isfinite(extent) && extent > 0) {
      double height = outerRadiusM;
      const double minHeight = extent / rowCount;
      if (!(height >= minHeight)) height = minHeight;
      const double count = std::floor(extent / height) + 1;
      if (std::isfinite(height) && height > 0 && count > 1 && count <= rowCount + 2) {
        bandCount = static_cast<std::size_t>(count);
        index.bandHeight_ = height;
        index.yMin_ = yMin;
      }
    }
    index.bandStart_.assign(bandCount + 1, 0);
    if (bandCount == 1) {
      index.bandStart_[1] = static_cast<std::uint32_t>(rows);
    } else {
      // Counting sort by band, stable so each band keeps the key order, applied in place.
      std::vector<std::uint32_t> destination(rows);
      for (std::size_t i = 0; i < rows; ++i) ++index.bandStart_[index.BandOf(ys[i]) + 1];
      for (std::size_t b = 0; b < bandCount; ++b) {
        index.bandStart_[b + 1] += index.bandStart_[b];
      }
      std::vector<std::uint32_t> next(index.bandStart_.begin(), index.bandStart_.end() - 1);
      for (std::size_t i = 0; i < rows; ++i) destination[i] = next[index.BandOf(ys[i])]++;
      for (std::size_t i = 0; i < rows; ++i) {
        while (destination[i] != i) {
          const std::uint32_t target = destination[i];
          std::swap(xs[i], xs[target]);
          std::swap(ys[i], ys[target]);
          std::swap(index.ranks_[i], index.ranks_[target]);
          std::swap(values[i], values[target]);
          std::swap(destination[i], destination[target]);
        }
      }
    }
    index.bandMinY_.assign(bandCount, std::numeric_limits<double>::infinity());
    index.bandMaxY_.assign(bandCount, -std::numeric_limits<double>::infinity());
    for (std::size_t b = 0; b < bandCount; ++b) {
      for (std::uint32_t i = index.bandStart_[b]; i != index.bandStart_[b + 1]; ++i) {
        index.bandMinY_[b] = std::min(index.bandMinY_[b], ys[i]);
        index.bandMaxY_[b] = std::max(index.bandMaxY_[b], ys[i]);
      }
    }
  } catch (const RefusedBuild& refused) {
    build.refusal = refused.refusal;
    return build;
  } catch (const std::exception&) {
    build.refusal = IndexRefusal::kScanFailed;
    return build;
  }
  build.index = std::move(index);
  return build;
}

std::size_t PointIndex::BandOf(double y) const noexcept {
  const std::size_t last = bandStart_.size() - 2;
  if (last == 0) return 0;
  // Monotone in y, so the rows between two values lie in the bands between theirs.
  const double t = (y - yMin_) / bandHeight_;
  if (!(t > 0)) return 0;
  if (t >= static_cast<double>(last)) return last;
  return static_cast<std::size_t>(t);
}

void PointIndex::Window(const SqliteBound& xLow, const SqliteBound& xHigh,
                        const SqliteBound& yLow, const SqliteBound& yHigh,
                        BoundResolver& resolver, WindowRows& window) const {
  std::vector<WindowRows::Found>& found = window.found_;
  std::vector<std::size_t>& runs = window.runs_;  // where each band's rows begin in `found`
  found.clear();
  runs.clear();
  window.rows_.clear();
  if (xs_.empty()) return;

  // SQLite's value of a bound lies within [low, high]: every row of the window lies in these
  // bands, and a row beyond both ends of a bound's margin is decided without SQLite.
  const std::size_t firstBand = BandOf(yLow.low);
  const std::size_t lastBand = BandOf(yHigh.high);
  for (std::size_t b = firstBand; b <= lastBand; ++b) {
    if (bandMaxY_[b] < yLow.low || bandMinY_[b] > yHigh.high) continue;
    const double* const bandBegin = xs_.data() + bandStart_[b];
    const double* const bandEnd = xs_.data() + bandStart_[b + 1];
    const double* begin = std::lower_bound(bandBegin, bandEnd, xLow.low);
    while (begin != bandEnd && !AtLeast(*begin, xLow, resolver)) ++begin;
    const double* end = std::lower_bound(begin, bandEnd, xHigh.low);
    while (end != bandEnd && AtMost(*end, xHigh, resolver)) ++end;
    if (begin == end) continue;

    const std::size_t first = static_cast<std::size_t>(begin - xs_.data());
    const std::size_t last = static_cast<std::size_t>(end - xs_.data());
    runs.push_back(found.size());
    const std::size_t start = found.size();
    found.resize(start + (last - first));
    WindowRows::Found* out = found.data() + start;
    if (bandMinY_[b] >= yLow.high && bandMaxY_[b] <= yHigh.low) {
      // The whole band lies within the window's y range.
      for (std::size_t i = first; i != last; ++i) *out++ = {ranks_[i], &values_[i]};
    } else {
      for (std::size_t i = first; i != last; ++i) {
        const double y = ys_[i];
        bool within = (y >= yLow.high) & (y <= yHigh.low);
        const bool beyond = (y < yLow.low) | (y > yHigh.high);
        if (!within && !beyond) [[unlikely]] {
          within = AtLeast(y, yLow, resolver) && AtMost(y, yHigh, resolver);
        }
        *out = {ranks_[i], &values_[i]};
        out += within;
      }
    }
    found.resize(static_cast<std::size_t>(out - found.data()));
    if (found.size() == start) runs.pop_back();
  }

  // The bands' runs merged pairwise by key rank until one is left.
  std::vector<WindowRows::Found>& merged = window.merged_;
  while (runs.size() > 1) {
    merged.resize(found.size());
    std::size_t kept = 0;
    for (std::size_t r = 0; r < runs.size(); r += 2) {
      const std::size_t aBegin = runs[r];
      const std::size_t aEnd = r + 1 < runs.size() ? runs[r + 1] : found.size();
      const std::size_t bEnd = r + 2 < runs.size() ? runs[r + 2] : found.size();
      runs[kept++] = aBegin;
      std::size_t a = aBegin;
      std::size_t bIndex = aEnd;
      std::size_t o = aBegin;
      while (a != aEnd && bIndex != bEnd) {
        const bool takeB = found[bIndex].rank < found[a].rank;
        merged[o++] = takeB ? found[bIndex] : found[a];
        bIndex += takeB;
        a += !takeB;
      }
      while (a != aEnd) merged[o++] = found[a++];
      while (bIndex != bEnd) merged[o++] = found[bIndex++];
    }
    runs.resize(kept);
    found.swap(merged);
  }
  window.rows_.reserve(found.size());
  for (const WindowRows::Found& row : found) window.rows_.push_back(row.values);
}
