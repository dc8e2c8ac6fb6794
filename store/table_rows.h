#pragma once

#include <optional>
#include <vector>

#include "points/point_record.h"

// The rows of the point table, worked out from the records without loading them: what the index's
// scan of the table would read (PointIndex::Make), ready for PointIndex::FromKeyOrder.
struct TableRows {
  // Per row in ascending key order: the stored x and y as the index takes a key, and the five
  // values as ReadNeighbour reads them.
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<NeighbourRow> values;
};

// The rows that the table xyz holds after `records`, given in file order, are loaded into it
// (AddPointsInKeyOrder, or AddPoint line by line), as its scan reads them under `decimalSeparator`;
// bit for bit, in the same order. Nothing where that cannot be shown without the table, so the
// caller loads it: a separator other than '.' or ',', an x or y that is no finite number or of
// magnitude 2^53 or more, a value bound as NULL (NaN) or whose text does not convert.
std::optional<TableRows> TableRowsOf(const std::vector<PointRecord>& records,
                                     char decimalSeparator);
