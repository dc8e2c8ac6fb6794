#include "store/point_index.h"

#include <algorithm>
#include <bit>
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

// Every kSampleStep-th x of a band is kept apart, so a search for an x touches few cache lines.
constexpr std::uint32_t kSampleStep = 16;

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
    std::vector<double>& xs = index.xs_;
    std::vector<double>& ys = index.ys_;
    std::vector<NeighbourRow>& values = index.values_;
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
    index.MakeBands(outerRadiusM);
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

void PointIndex::MakeBands(double outerRadiusM) {
  double yMin = std::numeric_limits<double>::infinity();
  double yMax = -std::numeric_limits<double>::infinity();
  for (const double y : ys_) {
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
  }
  std::vector<double>& xs = xs_;
  std::vector<double>& ys = ys_;
  std::vector<NeighbourRow>& values = values_;
  const std::size_t rows = xs.size();
  ranks_.resize(rows);
  for (std::size_t i = 0; i < rows; ++i) ranks_[i] = static_cast<std::uint32_t>(i);

  // Bands a quarter of the outer radius high: a window meets nine, the seven inner ones whole,
  // and looks at 1.125 times its own rows. Never more bands than rows. Any band layout gives
  // the same windows: it only decides what is looked at.
  const double rowCount = static_cast<double>(rows);
  const double extent = yMax - yMin;
  std::size_t bandCount = 1;
  if (rows > 1 && std::isfinite(extent) && extent > 0) {
    double height = outerRadiusM / 4;
    const double minHeight = extent / rowCount;
    if (!(height >= minHeight)) height = minHeight;
    const double count = std::floor(extent / height) + 1;
    if (std::isfinite(height) && height > 0 && count > 1 && count <= rowCount + 2) {
      bandCount = static_cast<std::size_t>(count);
      bandHeight_ = height;
      yMin_ = yMin;
    }
  }
  bandStart_.assign(bandCount + 1, 0);
  if (bandCount == 1) {
    bandStart_[1] = static_cast<std::uint32_t>(rows);
  } else {
    // Counting sort by band, stable so each band keeps the key order, applied in place.
    std::vector<std::uint32_t> destination(rows);
    for (std::size_t i = 0; i < rows; ++i) ++bandStart_[BandOf(ys[i]) + 1];
    for (std::size_t b = 0; b < bandCount; ++b) {
      bandStart_[b + 1] += bandStart_[b];
    }
    std::vector<std::uint32_t> next(bandStart_.begin(), bandStart_.end() - 1);
    for (std::size_t i = 0; i < rows; ++i) destination[i] = next[BandOf(ys[i])]++;
    for (std::size_t i = 0; i < rows; ++i) {
      while (destination[i] != i) {
        const std::uint32_t target = destination[i];
        std::swap(xs[i], xs[target]);
        std::swap(ys[i], ys[target]);
        std::swap(ranks_[i], ranks_[target]);
        std::swap(values[i], values[target]);
        std::swap(destination[i], destination[target]);
      }
    }
  }
  bandSamples_.assign(bandCount + 1, 0);
  for (std::size_t b = 0; b < bandCount; ++b) {
    bandSamples_[b] = static_cast<std::uint32_t>(xSamples_.size());
    for (std::uint32_t i = bandStart_[b]; i < bandStart_[b + 1]; i += kSampleStep) {
      xSamples_.push_back(xs[i]);
    }
  }
  bandSamples_[bandCount] = static_cast<std::uint32_t>(xSamples_.size());
  bandMinY_.assign(bandCount, std::numeric_limits<double>::infinity());
  bandMaxY_.assign(bandCount, -std::numeric_limits<double>::infinity());
  for (std::size_t b = 0; b < bandCount; ++b) {
    for (std::uint32_t i = bandStart_[b]; i != bandStart_[b + 1]; ++i) {
      bandMinY_[b] = std::min(bandMinY_[b], ys[i]);
      bandMaxY_[b] = std::max(bandMaxY_[b], ys[i]);
    }
  }
}

PointIndex PointIndex::WithBandsFor(double outerRadiusM) const {
  // The rows back in key order (rank order), then banded afresh.
  PointIndex index;
  const std::size_t rows = xs_.size();
  index.xs_.resize(rows);
  index.ys_.resize(rows);
  index.values_.resize(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint32_t rank = ranks_[i];
    index.xs_[rank] = xs_[i];
    index.ys_[rank] = ys_[i];
    index.values_[rank] = values_[i];
  }
  index.MakeBands(outerRadiusM);
  return index;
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

std::size_t PointIndex::LowerBound(std::size_t b, std::size_t from, double x) const noexcept {
  const double* const samples = xSamples_.data() + bandSamples_[b];
  const double* const samplesEnd = xSamples_.data() + bandSamples_[b + 1];
  // Sample k is row bandStart_[b] + k·kSampleStep; the first sample at least x bounds the row.
  const std::size_t k =
      static_cast<std::size_t>(std::lower_bound(samples, samplesEnd, x) - samples);
  std::size_t row = bandStart_[b] + (k == 0 ? 0 : (k - 1) * kSampleStep + 1);
  const std::size_t end = std::min<std::size_t>(bandStart_[b] + k * kSampleStep, bandStart_[b + 1]);
  row = std::max(row, from);
  while (row < end && xs_[row] < x) ++row;
  return std::max(row, from);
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
  if (ys.size() != rows || values.size() != rows ||
      rows >= std::numeric_limits<std::uint32_t>::max()) {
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
  index.xs_ = std::move(xs);
  index.ys_ = std::move(ys);
  index.values_ = std::move(values);
  try {
    index.MakeBands(outerRadiusM);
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
  std::vector<WindowRows::Span>& spans = window.spans_;
  spans.clear();
  // rows_ keeps its size from window to window, so that the pointers below are written into room
  // that needs no clearing; every way out sets it.
  if (xs_.empty()) {
    window.rows_.clear();
    return;
  }

  // SQLite's value of a bound lies within [low, high]: every row of the window lies in these
  // bands, and a row beyond both ends of a bound's margin is decided without SQLite.
  const std::size_t firstBand = BandOf(yLow.low);
  const std::size_t lastBand = BandOf(yHigh.high);
  std::uint32_t leastRank = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t greatestRank = 0;
  for (std::size_t b = firstBand; b <= lastBand; ++b) {
    if (bandMaxY_[b] < yLow.low || bandMinY_[b] > yHigh.high) continue;
    const std::size_t bandEnd = bandStart_[b + 1];
    std::size_t begin = LowerBound(b, bandStart_[b], xLow.low);
    while (begin != bandEnd && !atLeast(xs_[begin], xLow)) ++begin;
    std::size_t end = LowerBound(b, begin, xHigh.low);
    while (end != bandEnd && atMost(xs_[end], xHigh)) ++end;
    if (begin == end) continue;
    const WindowRows::Span span{begin, end, bandMinY_[b] >= yLow.high && bandMaxY_[b] <= yHigh.low};
    spans.push_back(span);
    // A band is in key order, so its span's ranks rise from the first row to the last.
    leastRank = std::min(leastRank, ranks_[span.first]);
    greatestRank = std::max(greatestRank, ranks_[span.last - 1]);
  }
  if (spans.empty()) {
    window.rows_.clear();
    return;
  }

  // Whether a row of a span lies in the window's y range as SQLite compares.
  const auto withinY = [&](const WindowRows::Span& span, std::size_t i) {
    if (span.whole) return true;
    const double y = ys_[i];
    const bool within = (y >= yLow.high) & (y <= yHigh.low);
    const bool beyond = (y < yLow.low) | (y > yHigh.high);
    if (!within && !beyond) [[unlikely]] {
      return atLeast(y, yLow) && atMost(y, yHigh);
    }
    return within;
  };

  // The bits below cost a word per 64 ranks between the least and the greatest; merging the
  // spans' runs costs a few steps per row and level. Either gives the rows in key order.
  std::size_t candidates = 0;
  for (const WindowRows::Span& span : spans) candidates += span.last - span.first;
  const std::size_t words = (greatestRank - leastRank) / 64 + 1;
  if (candidates * static_cast<std::size_t>(std::bit_width(spans.size())) * 2 < words) {
    MergeSpans(withinY, window);
    return;
  }

  // Each row found sets the bit of its key rank; reading the bits in order gives key order.
  std::vector<std::uint64_t>& found = window.found_;
  found.assign((greatestRank - leastRank) / 64 + 1, 0);
  std::vector<std::uint32_t>& rowAt = window.rowAt_;
  if (rowAt.size() <= greatestRank - leastRank) rowAt.resize(greatestRank - leastRank + 1);
  std::uint64_t* const bits = found.data();
  std::uint32_t* const rowOfBit = rowAt.data();
  const std::uint32_t* const ranks = ranks_.data();
  for (const WindowRows::Span& span : spans) {
    // A band within the window's y range needs no test of y.
    if (span.whole) {
      for (std::size_t i = span.first; i != span.last; ++i) {
        const std::uint32_t bit = ranks[i] - leastRank;
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
        rowOfBit[bit] = static_cast<std::uint32_t>(i);
      }
      continue;
    }
    for (std::size_t i = span.first; i != span.last; ++i) {
      const bool within = withinY(span, i);
      const std::uint32_t bit = ranks[i] - leastRank;
      bits[bit / 64] |= static_cast<std::uint64_t>(within) << (bit % 64);
      rowOfBit[bit] = static_cast<std::uint32_t>(i);
    }
  }
  // At most one row per candidate; the pointers are written in place and the rest cut off.
  std::vector<const NeighbourRow*>& rows = window.rows_;
  if (rows.size() < candidates) rows.resize(candidates);
  const NeighbourRow** out = rows.data();
  const NeighbourRow* const values = values_.data();
  for (std::size_t word = 0; word < found.size(); ++word) {
    for (std::uint64_t set = bits[word]; set != 0; set &= set - 1) {
      const std::size_t bit = word * 64 + static_cast<std::size_t>(std::countr_zero(set));
      *out++ = values + rowOfBit[bit];
    }
  }
  rows.resize(static_cast<std::size_t>(out - rows.data()));
}

template <typename WithinY>
void PointIndex::MergeSpans(const WithinY& withinY, WindowRows& window) const {
  std::vector<std::uint64_t>& ranked = window.rankedRows_;
  std::vector<std::size_t>& runEnds = window.runEnds_;
  window.rows_.clear();
  ranked.clear();
  runEnds.clear();
  for (const WindowRows::Span& span : window.spans_) {
    // A band is in key order, so each span's rows come as an ascending run of ranks.
    for (std::size_t i = span.first; i != span.last; ++i) {
      if (withinY(span, i)) {
        ranked.push_back(static_cast<std::uint64_t>(ranks_[i]) << 32 | i);
      }
    }
    if (ranked.size() != (runEnds.empty() ? 0 : runEnds.back())) runEnds.push_back(ranked.size());
  }
  // Neighbouring runs merged pairwise until one is left; ranks are distinct, so the order is
  // the order of the ranks.
  std::vector<std::uint64_t>& merged = window.mergeBuffer_;
  std::vector<std::size_t>& mergedEnds = window.mergedEnds_;
  while (runEnds.size() > 1) {
    merged.resize(ranked.size());
    mergedEnds.clear();
    std::size_t begin = 0;
    for (std::size_t r = 0; r < runEnds.size(); r += 2) {
      const std::size_t middle = runEnds[r];
      const std::size_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
      std::merge(ranked.begin() + begin, ranked.begin() + middle, ranked.begin() + middle,
                 ranked.begin() + end, merged.begin() + begin);
      mergedEnds.push_back(end);
      begin = end;
    }
    ranked.swap(merged);
    runEnds.swap(mergedEnds);
  }
  for (const std::uint64_t rankAndRow : ranked) {
    window.rows_.push_back(&values_[static_cast<std::uint32_t>(rankAndRow)]);
  }
}
