// ReadNeighbour takes a column's double directly where the text that SQLite would render converts
// back to it; these tests hold it to the text route, bit for bit and throw for throw.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "points/conversion_error.h"
#include "store/point_table.h"

namespace {

constexpr const char* kSelectAll = "select x,y,nte,faa,pom from xyz;";

// The five values of a row in hexadecimal (exact, the sign of zero included), or the error.
template <typename Read>
std::string Outcome(Read read) {
  try {
    const NeighbourRow row = read();
    char text[256];
    std::snprintf(text, sizeof text, "%a %a %a %a %a", row.x, row.y, row.nte, row.faa, row.pom);
    return text;
  } catch (const std::exception& error) {
    return std::string(typeid(error).name()) + ": " + error.what();
  }
}

NeighbourRow ReadNeighbourAsText(const SqliteQuery& query, char separator) {
  NeighbourRow row;
  row.x = ReadColumnAsText(query, 0, separator);
  row.y = ReadColumnAsText(query, 1, separator);
  row.nte = ReadColumnAsText(query, 2, separator);
  row.faa = ReadColumnAsText(query, 3, separator);
  row.pom = ReadColumnAsText(query, 4, separator);
  return row;
}

// Every row of `sql` read both ways under each separator. ReadNeighbour reads first, while the
// row's values are still as stored.
void ExpectSameAsText(SqliteDb& db, const char* sql) {
  for (const char separator : {'.', ',', '/'}) {
    SqliteQuery query = db.RunQuery(sql);
    int mismatches = 0;
    while (!query.AtEnd() && mismatches < 10) {
      const std::string fast = Outcome([&] { return ReadNeighbour(query, separator); });
      const std::string text = Outcome([&] { return ReadNeighbourAsText(query, separator); });
      if (fast != text) {
        ++mismatches;
        ADD_FAILURE() << "separator " << separator << "\n  ReadNeighbour: " << fast
                      << "\n  text:          " << text;
      }
      query.Advance();
    }
    query.Finalize();
  }
}

// Loads `values` through the point table, four to a row (x, nte, faa, pom) with the row's number
// as y, so that no pair repeats.
void LoadValues(SqliteDb& db, const std::vector<double>& values) {
  SqliteStatement insert = OpenPointTable(db);
  for (std::size_t i = 0; i < values.size(); i += 4) {
    PointRecord record;
    record.x = values[i];
    record.y = static_cast<double>(i);
    record.nte = i + 1 < values.size() ? values[i + 1] : 0;
    record.faa = i + 2 < values.size() ? values[i + 2] : 0;
    record.pom = i + 3 < values.size() ? values[i + 3] : 0;
    AddPoint(insert, record);
  }
  FinishLoad(db, insert);
}

double FromText(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

TEST(ReadNeighbour, TrickyValuesReadAsTheirText) {
  const double twoTo53 = 9007199254740992.0;
  const double twoTo63 = 9223372036854775808.0;
  const std::vector<double> values = {
      // 17 and 16 digits: 0.1 + 0.2 reads back as 0.3; 1e-5 is rendered "1.0e-05".
      0.1 + 0.2, 123456789012345.6, 1e-5,
      // Integers, 2^53 + 1 rounded to 2^53 among them, up to the largest double below 2^63;
      // from 2^63 on they are stored as reals. 1e23 lies halfway between two doubles.
      twoTo53 + 1, twoTo53 + 2, 1e18, -1e18, twoTo63 - 1024, twoTo63, -twoTo63, 1e19, 1e23,
      // Both zeros are stored as the integer 0.
      -0.0, 0.0,
      // Subnormals are rendered with errors larger than their ulp; DBL_MAX is rendered beyond
      // the largest double.
      5e-324, 8e-310, 2.2250738585072009e-308, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX,
      1.7976931348623e308, 1e308, 1e-307, 1e100, 1e-100, 9.5e-9, 1.5e-8,
      // Exactly 15 digits, then 16.
      1234567890.12345, 0.123456789012345, 9.99999999999999e22, 1.00000000000001, 98765.4321098765,
      1234567890.123456, 0.1234567890123456, 1.000000000000001,
      // Halfway at the 15th digit.
      1.000000000000005, 1.000000000000015, 2.500000000000005, 0.1234567890123455,
      9.999999999999995, 99999999999999.95, 9.999999999999997e-5,
      // Survey values.
      505579.63, 5413291.37, 35.167, -0.128, 0.066, -2.75e20, 12.5, 100, -3,
      // Errors: infinities, and NaN, which is stored as NULL.
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN()};
  std::vector<double> rows;  // each value a row of its own, so that an error hides no other
  for (const double value : values) rows.insert(rows.end(), 4, value);
  SqliteDb db;
  LoadValues(db, rows);
  // Integers that no double holds.
  db.ExecuteSql(
      "insert into xyz values (9007199254740993, -1, 9223372036854775807, "
      "-9223372036854775808, 18014398509481985);");
  ExpectSameAsText(db, kSelectAll);
  // Real zeros, which the table would store as integers: "-0.0" is rendered "0.0".
  ExpectSameAsText(db, "select -0.0, 0.0, 4.5e-320, -1.5, 2.5;");
  ClosePointTable(db);
}

TEST(ReadNeighbour, RandomValuesReadAsTheirText) {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  for (int i = 0; i < 40000; ++i) {  // survey-like: up to 15 digits, up to 8 decimals
    const int digits = 1 + static_cast<int>(random() % 15);
    const std::uint64_t mantissa = random() % static_cast<std::uint64_t>(std::pow(10.0, digits));
    const int decimals = static_cast<int>(random() % 9);
    values.push_back((random() % 2 ? -1 : 1) *
                     FromText(std::to_string(mantissa) + "e-" + std::to_string(decimals)));
  }
  for (int i = 0; i < 20000; ++i) {  // short decimals of any magnitude, subnormals included
    const int digits = 1 + static_cast<int>(random() % 15);
    const std::uint64_t mantissa = random() % static_cast<std::uint64_t>(std::pow(10.0, digits));
    const int exponent = static_cast<int>(random() % 640) - 330;
    values.push_back(FromText(std::to_string(mantissa) + "e" + std::to_string(exponent)));
  }
  for (int i = 0; i < 40000; ++i) {  // any bits
    values.push_back(std::bit_cast<double>(static_cast<std::uint64_t>(random())));
  }
  SqliteDb db;
  LoadValues(db, values);
  ExpectSameAsText(db, kSelectAll);
  ClosePointTable(db);
}

// With a separator other than '.' and ',' a real's text does not convert; an integer's does.
TEST(ReadNeighbour, OtherSeparatorFailsOnReals) {
  SqliteDb db;
  LoadValues(db, {100, 12.5, 3, 4});
  SqliteQuery query = db.RunQuery(kSelectAll);
  try {
    ReadNeighbour(query, '/');
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'12.5' is not a valid floating point value");
  }
  query.Finalize();
  ClosePointTable(db);
}
