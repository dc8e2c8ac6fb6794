#include "store/key_order_load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "store/point_table.h"

namespace {

// Every row of the table xyz in key order (rows with equal keys, NULLs, by nte): each column's
// type and value, bit for bit.
std::string Dump(SqliteDb& db) {
  SqliteQuery query = db.RunQuery("select x,y,nte,faa,pom from xyz order by x, y, nte");
  std::string dump;
  while (!query.AtEnd()) {
    for (int column = 0; column < 5; ++column) {
      const double value = query.ColumnDouble(column);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      dump += std::to_string(static_cast<int>(query.ColumnType(column))) + ":" +
              std::to_string(bits) + " ";
    }
    dump += "\n";
    query.Advance();
  }
  query.Finalize();
  return dump;
}

std::string TableInFileOrder(const std::vector<PointRecord>& records) {
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  for (const PointRecord& record : records) AddPoint(insert, record);
  FinishLoad(db, insert);
  std::string dump = Dump(db);
  ClosePointTable(db);
  return dump;
}

std::string TableInKeyOrder(const std::vector<PointRecord>& records) {
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  AddPointsInKeyOrder(insert, records);
  FinishLoad(db, insert);
  std::string dump = Dump(db);
  ClosePointTable(db);
  return dump;
}

PointRecord Record(double x, double y, double nte) {
  PointRecord record;
  record.x = x;
  record.y = y;
  record.nte = nte;
  record.faa = -nte;
  record.pom = nte / 7;
  return record;
}

// Keys that SQLite stores as integers and as reals side by side, keys a double apart, zeros of
// both signs, and keys beyond 2^53 and 2^63, many repeated: the same table either way.
TEST(KeyOrderLoad, KeepsTheFirstRecordOfEveryKey) {
  const double edges[] = {0.0,
                          -0.0,
                          1.0,
                          std::nextafter(1.0, 2.0),
                          std::nextafter(1.0, 0.0),
                          205182.43310738335,
                          205182.43310738332,
                          9007199254740992.0,
                          9007199254740994.0,
                          9223372036854775808.0,
                          -9223372036854775808.0,
                          1e300,
                          -4.9e-324};
  std::mt19937_64 random(31);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(edges) - 1);
  for (int table = 0; table < 20; ++table) {
    SCOPED_TRACE(table);
    std::vector<PointRecord> records;
    for (int i = 0; i < 400; ++i) {
      records.push_back(Record(edges[pick(random)], edges[pick(random)], i));
    }
    EXPECT_EQ(TableInKeyOrder(records), TableInFileOrder(records));
  }
}

// A key no finite number keeps file order: a NaN is bound as NULL, which equals no key.
TEST(KeyOrderLoad, NonFiniteKeysKeepFileOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<PointRecord> records = {Record(3, 4, 1),   Record(nan, 4, 2), Record(3, 4, 3),
                                            Record(1, nan, 4), Record(inf, 1, 5), Record(inf, 1, 6),
                                            Record(1, 2, 7)};
  EXPECT_EQ(TableInKeyOrder(records), TableInFileOrder(records));
}

}  // namespace
