#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "points/point_record.h"
#include "store/sqlite_db.h"
#include "store/window_bounds.h"

class PointIndex;

// The rows of one window, and the working storage that finds them: one per thread, reused from
// window to window.
class WindowRows {
 public:
  const std::vector<const NeighbourRow*>& Rows() const noexcept { return rows_; }

 private:
  friend class PointIndex;
  // Where a window reaches over more than one superband: the rank and entry of each row found,
  // one ascending run per superband, merged into key order.
  std::vector<std::uint64_t> rankedRows_;
  std::vector<std::uint64_t> mergeBuffer_;
  std::vector<std::size_t> runEnds_;
  std::vector<std::size_t> mergedEnds_;
  std::vector<const NeighbourRow*> rows_;
};

// Why a loaded point table gets no index; the run then asks the table for every window.
enum class IndexRefusal {
  kNone,
  kSeparator,        // a decimal separator other than '.' or ',': values are read as text
  kUnreadableValue,  // ReadNeighbour throws for some row
  kInexactKey,       // a stored x or y that is no finite number, or an integer beyond ±2^53
  kKeyOrder,         // two rows with the same key as doubles
  kScanFailed,       // the scan itself failed (an SQLite error, no memory)
};

struct PointIndexBuild;

// The rows of the point table in memory, for the windows of pass 2. It answers a window with
// exactly the rows that the window select of the point table returns, in the same order (the
// ascending (x, y) key) and with the values that ReadNeighbour reads from them, so an estimate
// over them is the estimate over the select.
//
// Built from one scan of the loaded table in the order of its rows (no lookup of a row by its key;
// after AddPointsInKeyOrder that is key order already, otherwise the rows are sorted by key in
// memory): per row its stored x and y, which the window bounds are compared with, and its five
// values as ReadNeighbour reads them.
//
// The rows are cut into bands of y a little more than a window high, and every two neighbouring
// bands make a superband that holds a copy of their rows in key order. A window fits within one
// superband, where its rows are one run of x, in key order already: the window is the run's rows
// that pass the y test, read one after another from contiguous memory, with no merge. Each row is
// held twice. A window taller than a band (a smaller radius than the index was made for is never
// one) takes every other superband and merges their runs by key rank.
//
// Immutable once built, so any number of threads may read windows at once, each with its own
// BoundResolver.
class PointIndex {
 public:
  // The scan in the order of the rows.
  static constexpr const char* kScanQuery = "select x,y,nte,faa,pom from xyz order by rowid";

  // Scans the table xyz of `db` after FinishLoad. The bands are made for windows of the outer
  // radius. Never throws: a failing scan, a value that ReadNeighbour cannot read, or a key
  // that the index cannot compare exactly as SQLite does gives a refusal instead. The scan's query
  // is finalised on return.
  static PointIndexBuild Make(SqliteDb& db, char decimalSeparator, double outerRadiusM);

  // The rows whose stored x and y satisfy x >= xLow, x <= xHigh, y >= yLow and y <= yHigh as
  // SQLite compares them with the bounds' literals, in ascending key order, into `window`. The
  // row pointers stay valid as long as the index lives.
  void Window(const SqliteBound& xLow, const SqliteBound& xHigh, const SqliteBound& yLow,
              const SqliteBound& yHigh, BoundResolver& resolver, WindowRows& window) const;

  // An index of points held in memory instead of the point table, for searches among a survey's
  // own stations (the density field) that no window select stands for. `rows` must be in strictly
  // ascending (x, y) order of finite keys; a row's key rank is then its position in `rows`. The
  // bands are made a quarter of `radiusM` high. Refuses rows out of that order (kKeyOrder) and a
  // key that is no finite number (kInexactKey).
  static PointIndexBuild FromRows(std::vector<NeighbourRow> rows, double radiusM);

  // The index that Make builds for `outerRadiusM`, from the rows that its scan would read, without
  // the table: per row its key (`xs`, `ys`: the stored x and y as ReadKey takes them) and its
  // values as ReadNeighbour reads them, all in strictly ascending key order. Refuses keys that are
  // not finite (kInexactKey) or not in that order (kKeyOrder), as Make does.
  static PointIndexBuild FromKeyOrder(std::vector<double> xs, std::vector<double> ys,
                                      std::vector<NeighbourRow> values, double outerRadiusM);

  // The rows whose x and y satisfy x >= xLow, x <= xHigh, y >= yLow and y <= yHigh as doubles
  // compare, in ascending key order, into `window`. Asks SQLite nothing.
  void Rectangle(double xLow, double xHigh, double yLow, double yHigh, WindowRows& window) const;

  // The key rank (the position in ascending key order) of a row that a window of this index gave.
  std::size_t KeyRank(const NeighbourRow* row) const noexcept {
    return ranks_[static_cast<std::size_t>(row - entries_.data())];
  }

  std::size_t RowCount() const noexcept { return rowCount_; }

  // The same rows in bands made for windows of `outerRadiusM`, without a scan of the table: it
  // answers every window as this index does, and as one that Make built for that radius.
  PointIndex WithBandsFor(double outerRadiusM) const;

 private:
  PointIndex() = default;
  // From the rows in strictly ascending key order (keys `xs`, `ys`; values `values`): the bands
  // and superbands for windows of `outerRadiusM`. Throws std::bad_alloc.
  void MakeBands(const std::vector<double>& xs, const std::vector<double>& ys,
                 const std::vector<NeighbourRow>& values, double outerRadiusM);
  // The rows of a window whose bounds `atLeast(c, bound)` and `atMost(c, bound)` compare with a
  // stored coordinate; a bound's [low, high] brackets its value.
  template <typename AtLeastBound, typename AtMostBound>
  void Find(const SqliteBound& xLow, const SqliteBound& xHigh, const SqliteBound& yLow,
            const SqliteBound& yHigh, const AtLeastBound& atLeast, const AtMostBound& atMost,
            WindowRows& window) const;
  std::size_t BandOf(double y) const noexcept;
  std::size_t SuperbandCount() const noexcept { return superbandStart_.size() - 1; }

  std::size_t rowCount_ = 0;
  // The superbands one after another: superband k holds the rows of bands k and k + 1 in key
  // order, as entries superbandStart_[k] … superbandStart_[k + 1] − 1.
  std::vector<NeighbourRow> entries_;   // the values as ReadNeighbour reads the row
  std::vector<std::uint32_t> ranks_;    // the key rank of each entry
  std::vector<double> xKeys_;           // the stored x and y of each entry, apart from the values
  std::vector<double> yKeys_;           // so that a window's search and y test read little memory
  std::vector<std::size_t> superbandStart_{0, 0};
  double yMin_ = 0;
  double bandHeight_ = 0;  // 0: a single band
};

struct PointIndexBuild {
  std::optional<PointIndex> index;
  IndexRefusal refusal = IndexRefusal::kNone;  // kNone exactly when `index` holds the index
};
