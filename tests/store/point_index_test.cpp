#include "store/point_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/point_table.h"

namespace {

// The rows of the window select of the point table, as the run reads them.
std::vector<NeighbourRow> SelectWindow(SqliteDb& db, double x, double y, double r) {
  SqliteQuery query = QueryWindow(db, x, y, r);
  std::vector<NeighbourRow> rows;
  while (!query.AtEnd()) {
    rows.push_back(ReadNeighbour(query, '.'));
    query.Advance();
  }
  query.Finalize();
  return rows;
}

std::vector<NeighbourRow> IndexWindow(const PointIndex& index, BoundResolver& resolver, double x,
                                      double y, double r) {
  WindowRows window;
  index.Window(BoundResolver::Make(x - r), BoundResolver::Make(x + r), BoundResolver::Make(y - r),
               BoundResolver::Make(y + r), resolver, window);
  std::vector<NeighbourRow> rows;
  for (const NeighbourRow* row : window.Rows()) rows.push_back(*row);
  return rows;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameRows(const std::vector<NeighbourRow>& expected,
                    const std::vector<NeighbourRow>& actual) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const NeighbourRow& e = expected[i];
    const NeighbourRow& a = actual[i];
    EXPECT_TRUE(SameBits(a.x, e.x) && SameBits(a.y, e.y) && SameBits(a.nte, e.nte) &&
                SameBits(a.faa, e.faa) && SameBits(a.pom, e.pom))
        << a.x << " " << a.y << " against " << e.x << " " << e.y;
  }
}

std::string QueryPlan(SqliteDb& db, const std::string& sql) {
  SqliteQuery query = db.RunQuery(("explain query plan " + sql).c_str());
  std::string plan;
  while (!query.AtEnd()) {
    plan += query.ColumnText(3);
    plan += '\n';
    query.Advance();
  }
  query.Finalize();
  return plan;
}

// The scan steps through the table without a lookup per row; the window select walks the (x, y)
// key, so it delivers rows in key order whatever the order of the rows.
TEST(PointIndex, TheScanStepsThroughTheTableAndTheWindowSelectWalksTheKey) {
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  FinishLoad(db, insert);
  const std::string scanPlan = QueryPlan(db, PointIndex::kScanQuery);
  EXPECT_EQ(scanPlan, "SCAN xyz\n");
  const std::string windowPlan = QueryPlan(db, WindowQueryText(100, 200, 50));
  EXPECT_NE(windowPlan.find("SEARCH xyz USING INDEX sqlite_autoindex_xyz_1 (x>? AND x<?)"),
            std::string::npos)
      << windowPlan;
  ClosePointTable(db);
}

// Random tables of integer and real coordinates, many on a grid whose spacing divides the radius
// so that rows sit on the windows' edges, and random windows: the index gives the select's rows,
// values and order.
TEST(PointIndex, GivesTheRowsOfTheWindowSelect) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> unit(0, 1);
  BoundResolver resolver;
  for (int table = 0; table < 60; ++table) {
    SCOPED_TRACE(table);
    const double origin = std::round((unit(random) - 0.3) * 1e7) / 100;
    const double spacing = std::vector<double>{0.25, 1, 2.5, 100, 0.01}[table % 5];
    const double radius = spacing * (1 + table % 4);
    SqliteDb db;
    SqliteStatement insert = OpenPointTable(db);
    std::vector<PointRecord> points;
    for (int i = 0; i < 300; ++i) {
      PointRecord point;
      if (unit(random) < 0.7) {
        point.x = origin + spacing * std::floor(unit(random) * 20);
        point.y = -origin + spacing * std::floor(unit(random) * 20);
      } else {
        point.x = origin + unit(random) * spacing * 20;
        point.y = -origin + unit(random) * spacing * 20;
      }
      point.nte = unit(random) * 100;
      point.faa = std::round(unit(random) * 100);
      point.pom = 1.0 / 3 + i;
      AddPoint(insert, point);
      points.push_back(point);
    }
    FinishLoad(db, insert);
    PointIndexBuild build = PointIndex::Make(db, '.', radius);
    ASSERT_TRUE(build.index.has_value());
    // The same rows banded for a window four times smaller and one ten times larger (as the
    // radius sweep rebands them) answer every window alike.
    const PointIndex smaller = build.index->WithBandsFor(radius / 4);
    const PointIndex larger = build.index->WithBandsFor(radius * 10);
    for (int w = 0; w < 40; ++w) {
      const PointRecord& centre = points[static_cast<std::size_t>(w * 7)];
      const double r = w % 5 == 4 ? radius * unit(random) : radius;
      const std::vector<NeighbourRow> select = SelectWindow(db, centre.x, centre.y, r);
      ExpectSameRows(select, IndexWindow(*build.index, resolver, centre.x, centre.y, r));
      ExpectSameRows(select, IndexWindow(smaller, resolver, centre.x, centre.y, r));
      ExpectSameRows(select, IndexWindow(larger, resolver, centre.x, centre.y, r));
      if (HasFailure()) return;
    }
    ClosePointTable(db);
  }
}

TEST(PointIndex, RefusesWhatItCannotReadAsTheSelectDoes) {
  const struct {
    const char* name;
    const char* row;  // put in beside a usual row
    char separator;
    IndexRefusal refusal;
  } cases[] = {
      {"usual rows", "(3, 4, 1, 2, 3)", '.', IndexRefusal::kNone},
      {"decimal comma", "(3, 4, 1, 2, 3)", ',', IndexRefusal::kNone},
      {"another separator", "(3, 4, 1, 2, 3)", '#', IndexRefusal::kSeparator},
      {"integer x beyond 2^53", "(9007199254740993, 4, 1, 2, 3)", '.', IndexRefusal::kInexactKey},
      {"integer y at -2^53", "(3, -9007199254740992, 1, 2, 3)", '.', IndexRefusal::kInexactKey},
      {"text y", "(3, 'north', 1, 2, 3)", '.', IndexRefusal::kInexactKey},
      {"null x", "(null, 4, 1, 2, 3)", '.', IndexRefusal::kInexactKey},
      {"text nte", "(3, 4, 'abc', 2, 3)", '.', IndexRefusal::kUnreadableValue},
      {"null pom", "(3, 4, 1, 2, null)", '.', IndexRefusal::kUnreadableValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteDb db;
    SqliteStatement insert = OpenPointTable(db);
    db.ExecuteSql("insert into xyz values (1, 2, 1.5, 2.5, 3.5);");
    db.ExecuteSql((std::string("insert into xyz values ") + c.row + ";").c_str());
    FinishLoad(db, insert);
    const PointIndexBuild build = PointIndex::Make(db, c.separator, 10);
    EXPECT_EQ(build.refusal, c.refusal);
    EXPECT_EQ(build.index.has_value(), c.refusal == IndexRefusal::kNone);
    ClosePointTable(db);  // the scan is finalised whatever the outcome
  }
}

TEST(PointIndex, AnEmptyTableGivesEmptyWindows) {
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  FinishLoad(db, insert);
  const PointIndexBuild build = PointIndex::Make(db, '.', 5);
  ASSERT_TRUE(build.index.has_value());
  BoundResolver resolver;
  EXPECT_TRUE(IndexWindow(*build.index, resolver, 0, 0, 5).empty());
  ClosePointTable(db);
}

// Rows put into the table in no particular order, and windows on a strip far longer than they
// are (whose rows the index merges into key order): the index gives the select's rows.
TEST(PointIndex, GivesTheRowsOfTheSelectForRowsInAnyOrderAndNarrowStrips) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> unit(0, 1);
  BoundResolver resolver;
  SqliteDb db;
  SqliteStatement insert = OpenPointTable(db);
  std::vector<PointRecord> points;
  for (int i = 0; i < 20000; ++i) {
    PointRecord point;
    point.x = i % 3 == 0 ? std::round(unit(random) * 6) : 100 + unit(random) * 6;
    point.y = i % 5 == 0 ? std::round(unit(random) * 20000) : unit(random) * 20000;
    point.nte = unit(random);
    point.faa = i;
    point.pom = -unit(random);
    AddPoint(insert, point);
    points.push_back(point);
  }
  FinishLoad(db, insert);
  PointIndexBuild build = PointIndex::Make(db, '.', 20);
  ASSERT_TRUE(build.index.has_value());
  for (int w = 0; w < 60; ++w) {
    SCOPED_TRACE(w);
    const PointRecord& centre = points[static_cast<std::size_t>(w * 331)];
    const double r = w % 3 == 0 ? 20 : 100 * unit(random);
    ExpectSameRows(SelectWindow(db, centre.x, centre.y, r),
                   IndexWindow(*build.index, resolver, centre.x, centre.y, r));
    if (HasFailure()) break;
  }
  ClosePointTable(db);
}

}  // namespace

// An index of rows in memory answers a rectangle with exactly the rows whose doubles lie within it,
// in key order.
TEST(PointIndex, FromRowsGivesTheRowsOfARectangleInKeyOrder) {
  std::vector<NeighbourRow> rows;
  std::uint64_t state = 7;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 40) / 16.0;  // multiples of 1/16 up to 2^20
  };
  for (int i = 0; i < 3000; ++i) rows.push_back({next() / 8, next() / 64, 0, 0, 0});
  std::sort(rows.begin(), rows.end(), [](const NeighbourRow& a, const NeighbourRow& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const NeighbourRow& a, const NeighbourRow& b) {
                           return a.x == b.x && a.y == b.y;
                         }),
             rows.end());
  const PointIndexBuild build = PointIndex::FromRows(rows, 4000);
  ASSERT_TRUE(build.index);
  WindowRows window;
  for (std::size_t centre = 0; centre < rows.size(); centre += 97) {
    for (const double r : {0.0, 1000.0, 4000.0, 30000.0}) {
      const NeighbourRow& c = rows[centre];
      build.index->Rectangle(c.x - r, c.x + r, c.y - r, c.y + r, window);
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].x >= c.x - r && rows[i].x <= c.x + r && rows[i].y >= c.y - r &&
            rows[i].y <= c.y + r) {
          expected.push_back(i);
        }
      }
      // Each row found by its place in the list, whose keys are distinct and in key order.
      std::vector<std::size_t> found;
      for (const NeighbourRow* row : window.Rows()) {
        const auto place = std::lower_bound(
            rows.begin(), rows.end(), *row, [](const NeighbourRow& a, const NeighbourRow& b) {
              return a.x < b.x || (a.x == b.x && a.y < b.y);
            });
        ASSERT_TRUE(place != rows.end() && place->x == row->x && place->y == row->y);
        found.push_back(static_cast<std::size_t>(place - rows.begin()));
      }
      EXPECT_EQ(found, expected) << "centre " << centre << ", r " << r;
    }
  }
}

TEST(PointIndex, FromRowsRefusesRowsOutOfKeyOrderAndNonFiniteKeys) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::vector<NeighbourRow> rows;
    IndexRefusal refusal;
  } cases[] = {
      {{{1, 2, 0, 0, 0}, {1, 1, 0, 0, 0}}, IndexRefusal::kKeyOrder},
      {{{1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}}, IndexRefusal::kKeyOrder},
      {{{1, inf, 0, 0, 0}}, IndexRefusal::kInexactKey},
      {{{std::nan(""), 0, 0, 0, 0}}, IndexRefusal::kInexactKey},
  };
  for (const auto& c : cases) {
    const PointIndexBuild build = PointIndex::FromRows(c.rows, 10);
    EXPECT_FALSE(build.index);
    EXPECT_EQ(build.refusal, c.refusal);
  }
}
