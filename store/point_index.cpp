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
    std::vector<Entry>& entries = index.entries_;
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
        if (!entries.empty() &&
            !(entries.back().x < *x || (entries.back().x == *x && entries.back().y < *y))) {
          throw RefusedBuild{IndexRefusal::kKeyOrder};
        }
        if (entries.size() == std::numeric_limits<std::uint32_t>::max()) {
          throw RefusedBuild{IndexRefusal::kScanFailed};
        }
        Entry entry{*x, *y, static_cast<std::uint32_t>(entries.size()), {}};
        try {
          entry.values = ReadNeighbour(scan, decimalSeparator);
        } catch (const ConversionError&) {
          throw RefusedBuild{IndexRefusal::kUnreadableValue};
        }
        entries.push_back(entry);
        yMin = std::min(yMin, *y);
        yMax = std::max(yMax, *y);
        scan.Advance();
      }
      scan.Finalize();
    }

    // Bands about half the outer radius high, so a window meets at most six; never more bands
    // than rows. Any band layout gives the same windows: it only decides what is looked at.
    const double rowCount = static_cast<double>(entries.size());
    const double extent = yMax - yMin;
    std::size_t bandCount = 1;
    if (entries.size() > 1 && std::isfinite(extent) && extent > 0) {
      double height = outerRadiusM / 2;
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
      index.bandStart_[1] = static_cast<std::uint32_t>(entries.size());
    } else {
      // Counting sort by band, stable so each band keeps the key order, applied in place.
      std::vector<std::uint32_t> destination(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        ++index.bandStart_[index.BandOf(entries[i].y) + 1];
      }
      for (std::size_t b = 0; b < bandCount; ++b) {
        index.bandStart_[b + 1] += index.bandStart_[b];
      }
      std::vector<std::uint32_t> next(index.bandStart_.begin(), index.bandStart_.end() - 1);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        destination[i] = next[index.BandOf(entries[i].y)]++;
      }
      for (std::size_t i = 0; i < entries.size(); ++i) {
        while (destination[i] != i) {
          const std::uint32_t target = destination[i];
          std::swap(entries[i], entries[target]);
          std::swap(destination[i], destination[target]);
        }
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
                        BoundResolver& resolver, std::vector<const NeighbourRow*>& rows) const {
  rows.clear();
  if (entries_.empty()) return;
  struct Cursor {
    const Entry* at;
    const Entry* end;
  };
  // Moves the cursor to its next row within the window, or to its end once past xHigh.
  const auto settle = [&](Cursor& cursor) {
    for (; cursor.at != cursor.end; ++cursor.at) {
      if (!AtMost(cursor.at->x, xHigh, resolver)) {
        cursor.at = cursor.end;
        return;
      }
      if (AtLeast(cursor.at->y, yLow, resolver) && AtMost(cursor.at->y, yHigh, resolver)) return;
    }
  };

  // SQLite's value of a bound lies within [low, high], so every row of the window lies in these
  // bands and, within its band, at or after the first x at least xLow.low.
  const std::size_t firstBand = BandOf(yLow.low);
  const std::size_t lastBand = BandOf(yHigh.high);
  std::vector<Cursor> cursors;
  for (std::size_t b = firstBand; b <= lastBand; ++b) {
    const Entry* const begin = entries_.data() + bandStart_[b];
    const Entry* const end = entries_.data() + bandStart_[b + 1];
    Cursor cursor{std::lower_bound(begin, end, xLow.low,
                                   [](const Entry& entry, double x) { return entry.x < x; }),
                  end};
    while (cursor.at != end && !AtLeast(cursor.at->x, xLow, resolver)) ++cursor.at;
    settle(cursor);
    if (cursor.at != cursor.end) cursors.push_back(cursor);
  }

  // The bands' rows in key order: the smallest rank first.
  while (!cursors.empty()) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < cursors.size(); ++i) {
      if (cursors[i].at->rank < cursors[best].at->rank) best = i;
    }
    rows.push_back(&cursors[best].at->values);
    ++cursors[best].at;
    settle(cursors[best]);
    if (cursors[best].at == cursors[best].end) cursors.erase(cursors.begin() + best);
  }
}
