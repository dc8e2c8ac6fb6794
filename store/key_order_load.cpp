#include "store/key_order_load.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "store/point_table.h"

namespace {

// A coordinate of a record as an unsigned integer in the same order as the doubles, and the
// record's place in file order.
struct KeyOfRecord {
  std::uint64_t key;
  std::size_t line;
};

// The image of a finite double under a map that keeps its order and equality: one image for 0.0
// and -0.0, the sign bit set for the positive ones, every bit flipped for the negative ones (the
// larger the magnitude, the smaller the image).
std::uint64_t OrderedBits(double v) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v + 0.0);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts `keys` by key, stably, a digit of kDigitBits at a time from the lowest; `buffer` is of
// the same size. A digit that all keys share is skipped (a survey's coordinates share their top
// bits).
void RadixSort(std::vector<KeyOfRecord>& keys, std::vector<KeyOfRecord>& buffer) {
  constexpr int kDigitBits = 11;
  constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::array<std::size_t, kBuckets>> counts(kDigits);
  for (std::array<std::size_t, kBuckets>& count : counts) count.fill(0);
  for (const KeyOfRecord& k : keys) {
    for (int d = 0; d < kDigits; ++d) ++counts[d][(k.key >> (d * kDigitBits)) & (kBuckets - 1)];
  }
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::size_t, kBuckets>& count = counts[d];
    if (std::find(count.begin(), count.end(), keys.size()) != count.end()) continue;
    std::size_t start = 0;
    for (std::size_t& c : count) {
      const std::size_t n = c;
      c = start;
      start += n;
    }
    for (const KeyOfRecord& k : keys)
      buffer[count[(k.key >> (d * kDigitBits)) & (kBuckets - 1)]++] = k;
    keys.swap(buffer);
  }
}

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
  // By x first, each x in file order (the sort is stable); then each run of one x by (y, line).
  std::vector<KeyOfRecord> keys(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) keys[i] = {OrderedBits(records[i].x), i};
  {
    std::vector<KeyOfRecord> buffer(records.size());
    RadixSort(keys, buffer);
  }
  std::vector<std::size_t> first;
  std::vector<KeyOfRecord> run;
  for (std::size_t begin = 0; begin < keys.size();) {
    std::size_t end = begin + 1;
    while (end < keys.size() && keys[end].key == keys[begin].key) ++end;
    if (end - begin == 1) {
      first.push_back(keys[begin].line);
      begin = end;
      continue;
    }
    run.clear();
    for (std::size_t i = begin; i < end; ++i) {
      run.push_back({OrderedBits(records[keys[i].line].y), keys[i].line});
    }
    std::sort(run.begin(), run.end(), [](const KeyOfRecord& a, const KeyOfRecord& b) {
      return a.key < b.key || (a.key == b.key && a.line < b.line);
    });
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i == 0 || run[i].key != run[i - 1].key) first.push_back(run[i].line);
    }
    begin = end;
  }
  return first;
}
