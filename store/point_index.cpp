#include "store/point_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Every row is held twice: the entries' count stays within 32 bits.
constexpr std::size_t kMostRows = (std::size_t{1} << 31) - 1;

struct RefusedBuild {
  IndexRefusal refusal;
};

// Puts the rows into ascending (x, y) order of the doubles.
void SortByKey(std::vector<double>& xs, std::vector<double>& ys,
               std::vector<NeighbourRow>& values) {
  std::vector<std::uint32_t> order(xs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return xs[a] < xs[b] || (xs[a] == xs[b] && ys[a] < ys[b]);
  });
  std::vector<double> sortedXs(xs.size());
  std::vector<double> sortedYs(ys.size());
  std::vector<NeighbourRow> sortedValues(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sortedXs[i] = xs[order[i]];
    sortedYs[i] = ys[order[i]];
    sortedValues[i] = values[order[i]];
  }
  xs = std::move(sortedXs);
  ys = std::move(sortedYs);
  values = std::move(sortedValues);
}

}  // namespace

PointIndexBuild PointIndex::Make(SqliteDb& db, char decimalSeparator, double outerRadiusM) {
  PointIndexBuild build;
  if (decimalSeparator != '.' && decimalSeparator != ',') {
    build.refusal = IndexRefusal::kSeparator;
    return build;
  }
  PointIndex index;
  try {
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<NeighbourRow> values;
    bool inKeyOrder = true;
    {
      SqliteQuery scan = db.RunQuery(kScanQuery);
      while (!scan.AtEnd()) {
        // The key first: ReadNeighbour may turn a column into text.
        const std::optional<double> x = ReadKey(scan, 0);
        const std::optional<double> y = ReadKey(scan, 1);
        if (!x || !y) throw RefusedBuild{IndexRefusal::kInexactKey};
        if (!xs.empty() && !(xs.back() < *x || (xs.back() == *x && ys.back() < *y))) {
          inKeyOrder = false;
        }
        if (xs.size() == kMostRows) {
          throw RefusedBuild{IndexRefusal::kScanFailed};
        }
        try {
          values.push_back(ReadNeighbour(scan, decimalSeparator));
        } catch (const ConversionError&) {
          throw RefusedBuild{IndexRefusal::kUnreadableValue};
        }
        xs.push_back(*x);
        ys.push_back(*y);
        scan.Advance();
      }
      scan.Finalize();
    }
    // Ranks follow the key order, which the windows rely on. SQLite orders the keys as their
    // doubles (an integer key is below 2^53 here, so its double is exact), so that order is
    // ascending (x, y) of the doubles, and no two rows have equal doubles.
    if (!inKeyOrder) SortByKey(xs, ys, values);
    for (std::size_t i = 1; i < xs.size(); ++i) {
      if (xs[i - 1] == xs[i] && ys[i - 1] == ys[i]) throw RefusedBuild{IndexRefusal::kKeyOrder};
    }
    index.MakeBands(xs, ys, values, outerRadiusM);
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

void PointIndex::MakeBands(const std::vector<double>& xs, const std::vector<double>& ys,
                           const std::vector<NeighbourRow>& values, double outerRadiusM) {
  const std::size_t rows = xs.size();
  rowCount_ = rows;
  double yMin = std::numeric_limits<double>::infinity();
  double yMax = -std::numeric_limits<double>::infinity();
  double yMagnitude = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    yMin = std::min(yMin, ys[i]);
    yMax = std::max(yMax, ys[i]);
    yMagnitude = std::max(yMagnitude, std::fabs(ys[i]));
  }

  // Bands a little more than a window high: SQLite's y range of a window, the radius twice and the
  // margins of its two bounds (BoundResolver), fits within two neighbouring bands. A window that
  // does not fit, a smaller one than this, costs a merge, never a wrong row: Find checks the fit.
  // Never more bands than rows.
  const double rowCount = static_cast<double>(rows);
  const double extent = yMax - yMin;
  std::size_t bandCount = 1;
  bandHeight_ = 0;
  yMin_ = 0;
  if (rows > 1 && std::isfinite(extent) && extent > 0) {
    double height = (2 * outerRadiusM + 1e-5) * (1 + 0x1p-20) + yMagnitude * 0x1p-36;
    const double minHeight = extent / rowCount;
    if (!(height >= minHeight)) height = minHeight;
    const double count = std::floor(extent / height) + 1;
    if (std::isfinite(height) && height > 0 && count > 1 && count <= rowCount + 2) {
      bandCount = static_cast<std::size_t>(count);
      bandHeight_ = height;
      yMin_ = yMin;
    }
  }

  // Superband k takes bands k and k + 1; the last one its own band alone. Filled in key order, so
  // each superband is in key order.
  superbandStart_.assign(bandCount + 1, 0);  // BandOf counts the bands by it
  std::vector<std::size_t>& start = superbandStart_;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t band = BandOf(ys[i]);
    ++start[band + 1];
    if (band > 0) ++start[band];
  }
  for (std::size_t k = 0; k < bandCount; ++k) start[k + 1] += start[k];
  const std::size_t entries = start[bandCount];
  entries_.resize(entries);
  xKeys_.resize(entries);
  yKeys_.resize(entries);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  const auto put = [&](std::size_t k, std::size_t i) {
    const std::size_t e = next[k]++;
    entries_[e] = values[i];
    xKeys_[e] = xs[i];
    yKeys_[e] = ys[i];
  };
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t band = BandOf(ys[i]);
    put(band, i);
    if (band > 0) put(band - 1, i);
  }
}

PointIndex PointIndex::WithBandsFor(double outerRadiusM) const {
  // The rows back in key order: the even superbands hold every row once.
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<NeighbourRow> values;
  xs.reserve(rowCount_);
  ys.reserve(rowCount_);
  values.reserve(rowCount_);
  for (std::size_t k = 0; k < SuperbandCount(); k += 2) {
    for (std::size_t e = superbandStart_[k]; e != superbandStart_[k + 1]; ++e) {
      xs.push_back(xKeys_[e]);
      ys.push_back(yKeys_[e]);
      values.push_back(entries_[e]);
    }
  }
  // The superbands are bands of y: sorted by key into key order.
  SortByKey(xs, ys, values);
  PointIndex index;
  index.MakeBands(xs, ys, values, outerRadiusM);
  return index;
}

std::size_t PointIndex::BandOf(double y) const noexcept {
  const std::size_t last = SuperbandCount() - 1;
  if (last == 0) return 0;
  // Monotone in y, so the rows between two values lie in the bands between theirs.
  const double t = (y - yMin_) / bandHeight_;
  if (!(t > 0)) return 0;
  if (t >= static_cast<double>(last)) return last;
  return static_cast<std::size_t>(t);
}

void PointIndex::Window(const SqliteBound& xLow, const SqliteBound& xHigh, const SqliteBound& yLow,
                        const SqliteBound& yHigh, BoundResolver& resolver,
                        WindowRows& window) const {
  Find(
      xLow, xHigh, yLow, yHigh,
      [&](double c, const SqliteBound& bound) { return AtLeast(c, bound, resolver); },
      [&](double c, const SqliteBound& bound) { return AtMost(c, bound, resolver); }, window);
}

PointIndexBuild PointIndex::FromRows(std::vector<NeighbourRow> rows, double radiusM) {
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(rows.size());
  ys.reserve(rows.size());
  for (const NeighbourRow& row : rows) {
    xs.push_back(row.x);
    ys.push_back(row.y);
  }
  return FromKeyOrder(std::move(xs), std::move(ys), std::move(rows), radiusM);
}

PointIndexBuild PointIndex::FromKeyOrder(std::vector<double> xs, std::vector<double> ys,
                                         std::vector<NeighbourRow> values, double outerRadiusM) {
  PointIndexBuild build;
  const std::size_t rows = xs.size();
  if (ys.size() != rows || values.size() != rows || rows > kMostRows) {
    build.refusal = IndexRefusal::kScanFailed;
    return build;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
      build.refusal = IndexRefusal::kInexactKey;
      return build;
    }
    if (i > 0 && !(xs[i - 1] < xs[i] || (xs[i - 1] == xs[i] && ys[i - 1] < ys[i]))) {
      build.refusal = IndexRefusal::kKeyOrder;
      return build;
    }
  }
  PointIndex index;
  try {
    index.MakeBands(xs, ys, values, outerRadiusM);
  } catch (const std::exception&) {
    build.refusal = IndexRefusal::kScanFailed;
    return build;
  }
  build.index = std::move(index);
  return build;
}

void PointIndex::Rectangle(double xLow, double xHigh, double yLow, double yHigh,
                           WindowRows& window) const {
  // A bound whose margin is its value alone: every comparison is decided by the doubles.
  const auto exact = [](double value) {
    SqliteBound bound{};
    bound.fast = bound.low = bound.high = value;
    return bound;
  };
  Find(
      exact(xLow), exact(xHigh), exact(yLow), exact(yHigh),
      [](double c, const SqliteBound& bound) { return c >= bound.fast; },
      [](double c, const SqliteBound& bound) { return c <= bound.fast; }, window);
}

template <typename AtLeastBound, typename AtMostBound>
void PointIndex::Find(const SqliteBound& xLow, const SqliteBound& xHigh, const SqliteBound& yLow,
                      const SqliteBound& yHigh, const AtLeastBound& atLeast,
                      const AtMostBound& atMost, WindowRows& window) const {
  const NeighbourRow* const entries = entries_.data();
  const double* const xKeys = xKeys_.data();
  const double* const yKeys = yKeys_.data();

  // The run of a superband's entries whose x passes the window's x bounds: from the first x at
  // least the low end of the lower bound's margin, the rows within the margin asked one by one.
  const auto xRun = [&](std::size_t k, std::size_t& begin, std::size_t& end) {
    const std::size_t first = superbandStart_[k];
    const std::size_t stop = superbandStart_[k + 1];
    const auto lowerBound = [&](std::size_t from, double x) {
      std::size_t count = stop - from;
      while (count > 0) {
        const std::size_t half = count / 2;
        if (xKeys[from + half] < x) {
          from += half + 1;
          count -= half + 1;
        } else {
          count = half;
        }
      }
      return from;
    };
    begin = lowerBound(first, xLow.low);
    while (begin != stop && !atLeast(xKeys[begin], xLow)) ++begin;
    end = lowerBound(begin, xHigh.low);
    while (end != stop && atMost(xKeys[end], xHigh)) ++end;
  };
  // Whether an entry's y passes the window's y bounds as SQLite compares: decided by the margins
  // for all but the entries within one. The tests are combined without branches, as about half
  // the entries of a run pass.
  const double lowHigh = yLow.high;
  const double highLow = yHigh.low;
  const double lowLow = yLow.low;
  const double highHigh = yHigh.high;
  const auto withinY = [&](std::size_t e) {
    const double y = yKeys[e];
    const int within = static_cast<int>(y >= lowHigh) & static_cast<int>(y <= highLow);
    const int decided = within | static_cast<int>(y < lowLow) | static_cast<int>(y > highHigh);
    if (decided == 0) [[unlikely]] {
      return static_cast<int>(atLeast(y, yLow) && atMost(y, yHigh));
    }
    return within;
  };

  std::vector<const NeighbourRow*>& rows = window.rows_;
  const std::size_t firstBand = BandOf(yLow.low);
  const std::size_t lastBand = BandOf(yHigh.high);
  if (lastBand <= firstBand + 1) {
    // Every row of the window lies in bands firstBand and firstBand + 1: one superband, whose run
    // is in key order already. rows_ keeps its size from window to window, so the pointers are
    // written into room that needs no clearing, then the rest is cut off.
    std::size_t begin;
    std::size_t end;
    xRun(firstBand, begin, end);
    if (rows.size() < end - begin) rows.resize(end - begin);
    const NeighbourRow** out = rows.data();
    std::size_t e = begin;
#if defined(__SSE2__)
    // Two entries at a time, the tests as lane masks: a branch on each entry's outcome would be
    // mispredicted for every other entry.
    const __m128d lowHighs = _mm_set1_pd(lowHigh);
    const __m128d highLows = _mm_set1_pd(highLow);
    const __m128d lowLows = _mm_set1_pd(lowLow);
    const __m128d highHighs = _mm_set1_pd(highHigh);
    for (; end - e >= 2; e += 2) {
      const __m128d y = _mm_loadu_pd(yKeys + e);
      int within = _mm_movemask_pd(
          _mm_and_pd(_mm_cmpge_pd(y, lowHighs), _mm_cmple_pd(y, highLows)));
      const int beyond =
          _mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(y, lowLows), _mm_cmpgt_pd(y, highHighs)));
      if ((within | beyond) != 3) [[unlikely]] {
        within = withinY(e) | withinY(e + 1) << 1;
      }
      out[0] = entries + e;
      out += within & 1;
      out[0] = entries + e + 1;
      out += within >> 1;
    }
#endif
    for (; e != end; ++e) {
      *out = entries + e;
      out += withinY(e);
    }
    rows.resize(static_cast<std::size_t>(out - rows.data()));
    return;
  }

  // A taller window: every other superband from the first band on covers its bands once each.
  // Each gives a run in key order; neighbouring runs are merged pairwise until one is left.
  std::vector<std::size_t>& found = window.foundRows_;
  std::vector<std::size_t>& runEnds = window.runEnds_;
  found.clear();
  runEnds.clear();
  for (std::size_t k = firstBand; k <= lastBand; k += 2) {
    std::size_t begin;
    std::size_t end;
    xRun(k, begin, end);
    for (std::size_t e = begin; e != end; ++e) {
      if (withinY(e)) found.push_back(e);
    }
    if (found.size() != (runEnds.empty() ? 0 : runEnds.back())) runEnds.push_back(found.size());
  }
  std::vector<std::size_t>& merged = window.mergeBuffer_;
  std::vector<std::size_t>& mergedEnds = window.mergedEnds_;
  // Keys are distinct, so the order of the keys is the key order.
  const auto byKey = [&](std::size_t a, std::size_t b) {
    return xKeys[a] < xKeys[b] || (xKeys[a] == xKeys[b] && yKeys[a] < yKeys[b]);
  };
  while (runEnds.size() > 1) {
    merged.resize(found.size());
    mergedEnds.clear();
    std::size_t begin = 0;
    for (std::size_t r = 0; r < runEnds.size(); r += 2) {
      const std::size_t middle = runEnds[r];
      const std::size_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
      std::merge(found.begin() + begin, found.begin() + middle, found.begin() + middle,
                 found.begin() + end, merged.begin() + begin, byKey);
      mergedEnds.push_back(end);
      begin = end;
    }
    found.swap(merged);
    runEnds.swap(mergedEnds);
  }
  rows.clear();
  for (const std::size_t e : found) rows.push_back(entries + e);
}
