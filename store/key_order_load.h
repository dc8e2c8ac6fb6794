#pragma once

#include <cstddef>
#include <vector>

#include "points/point_record.h"
#include "store/sqlite_statement.h"

// Adds `records`, given in file order, through the point table's insert and leaves the table that
// AddPoint leaves when it adds them one by one in file order: for every key the first record in
// file order that SQLite holds equal to it, with the same values. The records go in in ascending
// key order, so every insert appends to the table and to its key, and a later record whose key
// equals an earlier one's is not sent at all. Only the rowids differ, which nothing reads: the
// window select and the index's scan read the rows by key. A record whose x or y is no finite
// number keeps the whole load in file order.
void AddPointsInKeyOrder(SqliteStatement& insert, const std::vector<PointRecord>& records);

// The records that AddPointsInKeyOrder sends, by their place in `records`, in the order it sends
// them: for every key the first record in file order, in ascending key order. Only for records
// whose x and y are all finite numbers.
std::vector<std::size_t> FirstRecordOfEachKey(const std::vector<PointRecord>& records);
