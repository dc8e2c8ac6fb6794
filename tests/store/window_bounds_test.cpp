// The window bounds against SQLite's own value of the same literals, asked through a connection of
// the test's own: every value lies in its margin, and every decision is SQLite's.

#include "store/window_bounds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/point_table.h"

namespace {

// A plain connection that asks SQLite for the value of a literal as the window select holds it.
class PlainSqlite {
 public:
  PlainSqlite() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("open failed");
  }
  PlainSqlite(const PlainSqlite&) = delete;
  PlainSqlite& operator=(const PlainSqlite&) = delete;
  ~PlainSqlite() { sqlite3_close(db_); }

  double Value(std::string_view literal) {
    sql_.assign("select ").append(literal);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql_.c_str(), -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_type(stmt, 0) != SQLITE_FLOAT) {
      sqlite3_finalize(stmt);
      throw std::runtime_error("no real for " + sql_);
    }
    const double value = sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string sql_;
};

double Ulps(double value, int steps) {
  const double direction = steps > 0 ? HUGE_VAL : -HUGE_VAL;
  for (int i = 0; i < std::abs(steps); ++i) value = std::nextafter(value, direction);
  return value;
}

// Empty when `sqliteValue` lies in the margin of `bound` and AtLeast and AtMost decide as SQLite
// does for the stored values at and around both values; else what went wrong.
std::string CheckBound(const SqliteBound& bound, double sqliteValue, BoundResolver& resolver) {
  char line[kBoundTextCapacity + 120];
  if (!(sqliteValue >= bound.low && sqliteValue <= bound.high)) {
    std::snprintf(line, sizeof line, "%.*s: SQLite %a outside [%a, %a]",
                  static_cast<int>(bound.length), bound.text, sqliteValue, bound.low, bound.high);
    return line;
  }
  const double stored[] = {sqliteValue,
                           Ulps(sqliteValue, -2),
                           Ulps(sqliteValue, -1),
                           Ulps(sqliteValue, 1),
                           Ulps(sqliteValue, 2),
                           bound.fast,
                           Ulps(bound.fast, -1),
                           Ulps(bound.fast, 1),
                           bound.low,
                           bound.high};
  for (const double c : stored) {
    if (AtLeast(c, bound, resolver) != (c >= sqliteValue) ||
        AtMost(c, bound, resolver) != (c <= sqliteValue)) {
      std::snprintf(line, sizeof line, "%.*s: SQLite %a, stored %a decided otherwise",
                    static_cast<int>(bound.length), bound.text, sqliteValue, c);
      return line;
    }
  }
  return {};
}

// Window bounds of the kinds that runs meet, and of any other kind.
class BoundSource {
 public:
  double Next() {
    switch (Uniform(0, 9)) {
      case 0:  // a survey coordinate with six decimals, as it stands
        return Micro(500'000'000'000, 10'000'000'000'000);
      case 1:  // a survey coordinate with six decimals, minus or plus a radius
      case 2:
        return Micro(500'000'000'000, 10'000'000'000'000) + Sign() * Radius();
      case 3:  // a coordinate with two decimals, minus or plus a radius
        return static_cast<double>(Uniform(50'000'000, 1'000'000'000)) / 100 + Sign() * Radius();
      case 4:  // small values of either sign
        return Sign() * Micro(0, 1'000'000'000);
      case 5:  // near zero, many of them written as "0.000000" or "-0.000000"
        return std::uniform_real_distribution<double>(-3e-6, 3e-6)(random_);
      case 6:  // large values up to 10^15
        return Sign() * std::uniform_real_distribution<double>(1e9, 1e15)(random_);
      case 7:  // arbitrary doubles from 10^-8 to 10^15
      case 8:
        return Sign() * std::pow(10.0, std::uniform_real_distribution<double>(-8, 15)(random_));
      default:  // arbitrary doubles to the end of the range, now and then
        return Sign() * std::pow(10.0, std::uniform_real_distribution<double>(
                                           15, Uniform(0, 7) == 0 ? 308.2 : 22)(random_));
    }
  }

 private:
  std::int64_t Uniform(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  double Sign() { return Uniform(0, 1) == 0 ? -1.0 : 1.0; }
  double Micro(std::int64_t low, std::int64_t high) {
    return static_cast<double>(Uniform(low, high)) / 1e6;
  }
  double Radius() {
    constexpr double kRadii[] = {1000, 5000, 250, 0.5};
    const std::int64_t pick = Uniform(0, 4);
    return pick < 4 ? kRadii[pick] : Micro(0, 20'000'000'000);
  }

  std::mt19937_64 random_{20261216};
};

TEST(WindowBoundsTest, KnownLiteralsThatSqlite340ReadsAnUlpHigh) {
  struct Case {
    double bound;
    const char* text;
    double sqlite340;  // SQLite 3.40's value, one ulp further from zero than the correct one
  };
  const Case cases[] = {
      {8190845.510274, "8190845.510274", 8190845.5102740005},
      {418.683211, "418.683211", 418.68321100000003},
      {-8190845.510274, "-8190845.510274", -8190845.5102740005},
  };
  PlainSqlite plain;
  BoundResolver resolver;
  for (const Case& c : cases) {
    const SqliteBound bound = BoundResolver::Make(c.bound);
    EXPECT_EQ(bound.Text(), c.text);
    EXPECT_EQ(bound.fast, c.bound);
    EXPECT_EQ(Ulps(bound.fast, c.bound > 0 ? 1 : -1), c.sqlite340) << c.text;
    const double sqliteValue = plain.Value(bound.Text());
    if (sqlite3_libversion_number() == 3040001) {
      EXPECT_EQ(sqliteValue, c.sqlite340) << c.text;
    }
    EXPECT_EQ(resolver.SqliteValue(bound), sqliteValue) << c.text;
    EXPECT_EQ(CheckBound(bound, sqliteValue, resolver), "");
  }
}

// At least a million literals in the optimised build. The sanitizer builds are several times
// slower per literal: under AddressSanitizer a fifth of them are checked, under ThreadSanitizer
// (which looks for races, and this test has one thread) a fiftieth. GCC tells of a sanitizer by a
// macro, Clang by __has_feature.
#if defined(__SANITIZE_THREAD__)
#define TOVREL_UNDER_TSAN 1
#elif defined(__SANITIZE_ADDRESS__)
#define TOVREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVREL_UNDER_TSAN 1
#elif __has_feature(address_sanitizer)
#define TOVREL_UNDER_ASAN 1
#endif
#endif
#if defined(TOVREL_UNDER_TSAN)
constexpr int kLiterals = 20'000;
#elif defined(TOVREL_UNDER_ASAN)
constexpr int kLiterals = 200'000;
#else
constexpr int kLiterals = 1'000'000;
#endif

TEST(WindowBoundsTest, EveryLiteralLiesInItsMarginAndEveryDecisionIsSqlites) {
  PlainSqlite plain;
  BoundSource source;
  int failures = 0;
  int notCorrectlyRounded = 0;
  int textMismatches = 0;
  std::int64_t maxUlpsOff = 0;
  std::optional<BoundResolver> resolver;
  for (int i = 0; i < kLiterals && failures < 10; ++i) {
    if (i % 50'000 == 0) resolver.emplace();  // keeps the memo small; each opens its connection
    const double value = source.Next();
    const SqliteBound bound = BoundResolver::Make(value);
    if (i % 16 == 0) {
      char expected[kBoundTextCapacity + 1];
      std::snprintf(expected, sizeof expected, "%lf", value);
      textMismatches += bound.Text() != expected;
    }
    const double sqliteValue = plain.Value(bound.Text());
    notCorrectlyRounded += sqliteValue != bound.fast;
    if (std::signbit(sqliteValue) == std::signbit(bound.fast)) {  // else both are zeros
      const std::int64_t ulpsOff =
          std::bit_cast<std::int64_t>(sqliteValue) - std::bit_cast<std::int64_t>(bound.fast);
      maxUlpsOff = std::max(maxUlpsOff, ulpsOff < 0 ? -ulpsOff : ulpsOff);
    }
    const std::string failure = CheckBound(bound, sqliteValue, *resolver);
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << failure;
    }
  }
  EXPECT_EQ(textMismatches, 0);
  EXPECT_FALSE(resolver->MarginBroken());
  const double fraction = static_cast<double>(notCorrectlyRounded) / kLiterals;
  std::printf(
      "SQLite %s read %d of %d literals (%.3g) other than correctly "
      "rounded, at most %lld ulp off\n",
      sqlite3_libversion(), notCorrectlyRounded, kLiterals, fraction,
      static_cast<long long>(maxUlpsOff));
  RecordProperty("not_correctly_rounded", notCorrectlyRounded);
}

TEST(WindowBoundsTest, TextIsTheWindowSelectsOwn) {
  struct Case {
    double x, y, r;
  };
  const Case cases[] = {{100, 200, 50},
                        {8190845.510274, 5123456.78, 5000},
                        {-1234567.8912345, -0.0000004, 0.0000001},
                        {1e300, -1.7e308, 1e292},
                        {-DBL_MAX, DBL_MAX, 0},  // the longest texts
                        {0.1234567, 0.5, 0}};
  for (const Case& c : cases) {
    std::string expected = "select x,y,nte,faa,pom from xyz where x >=";
    const char* const separators[] = {" and x <=", " and y >=", " and y <= ", "\n"};
    const double bounds[] = {c.x - c.r, c.x + c.r, c.y - c.r, c.y + c.r};
    for (int i = 0; i < 4; ++i) {
      const SqliteBound bound = BoundResolver::Make(bounds[i]);
      EXPECT_EQ(std::strlen(bound.text), bound.length);
      expected.append(bound.Text()).append(separators[i]);
    }
    EXPECT_EQ(WindowQueryText(c.x, c.y, c.r), expected);
  }
}

TEST(WindowBoundsTest, MakeRejectsBoundsWithoutALiteral) {
  for (const double bound : {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(BoundResolver::Make(bound), std::domain_error) << bound;
  }
}

TEST(WindowBoundsTest, ZeroLiteralsAreZero) {
  for (const double bound : {0.0, -0.0, 4e-7, -4e-7}) {
    const SqliteBound b = BoundResolver::Make(bound);
    BoundResolver resolver;
    EXPECT_EQ(b.fast, 0.0);
    EXPECT_TRUE(AtLeast(0.0, b, resolver) && AtMost(-0.0, b, resolver)) << b.Text();
    EXPECT_FALSE(AtLeast(-std::numeric_limits<double>::denorm_min(), b, resolver)) << b.Text();
    EXPECT_FALSE(AtMost(std::numeric_limits<double>::denorm_min(), b, resolver)) << b.Text();
  }
}

TEST(WindowBoundsTest, SqliteIsAskedOnlyInTheMarginAndOncePerLiteral) {
  BoundResolver resolver;
  const SqliteBound edge = BoundResolver::Make(6500.0 - 1000.0);  // a gridded survey's edge
  EXPECT_TRUE(AtLeast(6000.0, edge, resolver));
  EXPECT_FALSE(AtLeast(5499.99, edge, resolver));
  EXPECT_TRUE(AtMost(5000.0, edge, resolver));
  EXPECT_EQ(resolver.QuestionCount(), 0U);
  for (int point = 0; point < 100; ++point) {
    const SqliteBound again = BoundResolver::Make(6500.0 - 1000.0);
    EXPECT_TRUE(AtLeast(5500.0, again, resolver));
    EXPECT_TRUE(AtMost(5500.0, again, resolver));
  }
  EXPECT_EQ(resolver.QuestionCount(), 1U);
}

TEST(WindowBoundsTest, NanPassesNoComparison) {
  BoundResolver resolver;
  const SqliteBound bound = BoundResolver::Make(1.5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(AtLeast(nan, bound, resolver));
  EXPECT_FALSE(AtMost(nan, bound, resolver));
}

TEST(WindowBoundsTest, ValuesJustOutsideTheMarginAreDecidedWithoutSqliteAsSqliteDecides) {
  PlainSqlite plain;
  BoundResolver resolver;
  for (const double value : {8190845.510274, -8190845.510274, 418.683211, 5500.0, 0.000001, 0.0,
                             -0.0, 1.2345678901234567e10, 1e300, -DBL_MAX}) {
    const SqliteBound bound = BoundResolver::Make(value);
    const double sqliteValue = plain.Value(bound.Text());
    for (const double c : {Ulps(bound.low, -1), Ulps(bound.high, 1)}) {
      // Beyond the ends of the range the margin reaches infinity, which no stored value is.
      if (std::isinf(c)) continue;
      EXPECT_EQ(AtLeast(c, bound, resolver), c >= sqliteValue) << bound.Text() << " " << c;
      EXPECT_EQ(AtMost(c, bound, resolver), c <= sqliteValue) << bound.Text() << " " << c;
    }
  }
  EXPECT_EQ(resolver.QuestionCount(), 0U);
}

TEST(WindowBoundsTest, TheCheckedLiteralsAreOfEveryKindAndTheLinkedSqliteKeepsTheirMargins) {
  bool zeroFromSubnormal = false;
  std::size_t longest = 0;
  bool seventeenDigits = false;
  bool rangeEnd = false;
  for (const double value : MarginCheckBounds()) {
    const SqliteBound bound = BoundResolver::Make(value);
    zeroFromSubnormal |= value != 0 && std::fpclassify(value) == FP_SUBNORMAL && bound.fast == 0;
    longest = std::max(longest, bound.length);
    seventeenDigits |= bound.Text().find('.') == 11;
    rangeEnd |= value == DBL_MAX;
  }
  EXPECT_TRUE(zeroFromSubnormal);
  EXPECT_GE(longest, 300U);
  EXPECT_TRUE(seventeenDigits);
  EXPECT_TRUE(rangeEnd);

  PlainSqlite plain;
  EXPECT_EQ(FirstMarginFailure([&](std::string_view literal) { return plain.Value(literal); }), "");
  EXPECT_NO_THROW(BoundResolver());
}

TEST(WindowBoundsTest, TheCheckNamesALiteralReadOutsideItsMargin) {
  PlainSqlite plain;
  // One literal read 2^-30 of its value off, far beyond its margin of 2^-40; or not as a number.
  const auto off = [&](std::string_view literal) {
    const double value = plain.Value(literal);
    return literal == "418.683211" ? value * (1 + 0x1p-30) : value;
  };
  EXPECT_EQ(
      FirstMarginFailure(off).rfind("SQLite reads the window bound 418.683211 as 418.68321", 0), 0U)
      << FirstMarginFailure(off);
  const auto notANumber = [&](std::string_view literal) {
    return literal.size() > 300 ? std::numeric_limits<double>::quiet_NaN() : plain.Value(literal);
  };
  EXPECT_NE(FirstMarginFailure(notANumber), "");
}

TEST(WindowBoundsTest, AnAnswerOutsideTheMarginIsReportedNotUsed) {
  BoundResolver resolver;
  SqliteBound bound = BoundResolver::Make(2.0);
  bound.fast = bound.low = bound.high = 1.0;  // a margin that SQLite's 2.0 cannot lie in
  EXPECT_FALSE(resolver.MarginBroken());
  try {
    resolver.SqliteValue(bound);
    ADD_FAILURE() << "no BoundMarginError";
  } catch (const BoundMarginError& error) {
    EXPECT_STREQ(error.what(),
                 "SQLite reads the window bound 2.000000 as 2, "
                 "outside its margin [1, 1]");
  }
  EXPECT_TRUE(resolver.MarginBroken());
  EXPECT_THROW(resolver.SqliteValue(bound),
               BoundMarginError);  // never memoised as an answer
}

}  // namespace
