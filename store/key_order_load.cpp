#include "store/key_order_load.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "store/point_table.h"

namespace {

struct KeyOfRecord {
  double x;
  double y;
  std::size_t line;  // the record's place in file order
};

}  // namespace

// Why the table comes out the same. The insert binds x and y as doubles, and the columns' numeric
// affinity stores a double that is a whole number within the 64-bit integers as that integer
// (-0.0 as 0), any other as the double. SQLite compares an integer with a real by their exact
// values (in long double arithmetic, where every 64-bit integer is exact), two integers or two
// reals as such; so two keys are equal for SQLite exactly when their doubles are equal, and
// ascending for SQLite exactly when ascending as doubles. A NaN would be bound as NULL, which
// equals nothing: such records keep file order. Sorting by (x, y, line) as doubles therefore puts
// every group of keys that SQLite holds equal together, the group's first line in file order at
// its head; "insert or ignore" in file order keeps exactly that first line, and so does sending
// only the head of each group.
void AddPointsInKeyOrder(SqliteStatement& insert, const std::vector<PointRecord>& records) {
  const bool finite = std::all_of(records.begin(), records.end(), [](const PointRecord& r) {
    return std::isfinite(r.x) && std::isfinite(r.y);
  });
  if (!finite) {
    for (const PointRecord& record : records) AddPoint(insert, record);
    return;
  }
  for (const std::size_t line : FirstRecordOfEachKey(records)) AddPoint(insert, records[line]);
}

std::vector<std::size_t> FirstRecordOfEachKey(const std::vector<PointRecord>& records) {
  std::vector<KeyOfRecord> keys(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) keys[i] = {records[i].x, records[i].y, i};
  std::sort(keys.begin(), keys.end(), [](const KeyOfRecord& a, const KeyOfRecord& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.line < b.line;
  });
  std::vector<std::size_t> first;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i].x == keys[i - 1].x && keys[i].y == keys[i - 1].y) continue;
    first.push_back(keys[i].line);
  }
  return first;
}
