#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "points/point_record.h"
#include "store/bound_resolver_standin.h"
#include "store/sqlite_db.h"

// Why a loaded point table gets no index; the run then asks the table for every window.
enum class IndexRefusal {
  kNone,
  kSeparator,        // a decimal separator other than '.' or ',': values are read as text
  kUnreadableValue,  // ReadNeighbour throws for some row
  kInexactKey,       // a stored x or y that is no finite number, or an integer beyond ±2^53
  kKeyOrder,         // the scan's key order is not the ascending order of the doubles
  kScanFailed,       // the scan itself failed (an SQLite error, no memory)
};

struct PointIndexBuild;

// The rows of the point table in memory, for the windows of pass 2. It answers a window with
// exactly the rows that the window select of the point table returns, in the same order (the
// ascending (x, y) key) and with the values that ReadNeighbour reads from them, so an estimate
// over them is the estimate over the select.
//
// Built from one scan of the loaded table in key order: per row its stored x and y, which the
// window bounds are compared with, and its five values as ReadNeighbour reads them. The rows are
// kept in horizontal bands of y, each band in key order; a window merges the x ranges of the
// bands it meets by key rank. Immutable once built, so any number of threads may read windows at
// once, each with its own BoundResolver.
class PointIndex {
 public:
  // The scan in key order.
  static constexpr const char* kScanQuery = "select x,y,nte,faa,pom from xyz order by x, y";

  // Scans the table xyz of `db` after FinishLoad. The bands are made about half the outer radius
  // high. Never throws: a failing scan, a value that ReadNeighbour cannot read, or a key that the
  // index cannot compare exactly as SQLite does gives a refusal instead. The scan's query is
  // finalised on return.
  static PointIndexBuild Make(SqliteDb& db, char decimalSeparator, double outerRadiusM);

  // Replaces `rows` with the rows whose stored x and y satisfy x >= xLow, x <= xHigh, y >= yLow
  // and y <= yHigh as SQLite compares them with the bounds' literals, in ascending key order.
  // The pointers stay valid as long as the index lives.
  void Window(const SqliteBound& xLow, const SqliteBound& xHigh, const SqliteBound& yLow,
              const SqliteBound& yHigh, BoundResolver& resolver,
              std::vector<const NeighbourRow*>& rows) const;

  std::size_t RowCount() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    double x;             // stored x, exact
    double y;             // stored y, exact
    std::uint32_t rank;   // position in key order
    NeighbourRow values;  // as ReadNeighbour reads the row
  };

  PointIndex() = default;
  std::size_t BandOf(double y) const noexcept;

  std::vector<Entry> entries_;           // band by band, each band in key order
  std::vector<std::uint32_t> bandStart_; // band b holds entries_[bandStart_[b], bandStart_[b+1])
  double yMin_ = 0;
  double bandHeight_ = 0;
};

struct PointIndexBuild {
  std::optional<PointIndex> index;
  IndexRefusal refusal = IndexRefusal::kNone;  // kNone exactly when `index` holds the index
};
