/*
 * Sends records through AppendPointFileLine and back through ParsePointLine, and passes the
 * written heading's text to IsHeadingLine. Writer and reader must agree on the separator, the
 * column order and enough digits to restore each double.
 */
#include "points/point_file_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "points/point_line.h"

namespace {

// The writer's heading is a heading to the reader, and every line it writes reads back to the
// same six doubles, bit for bit.
TEST(PointFileFormat, WhatTheWriterWritesTheReaderReadsBack) {
  std::string heading;
  AppendPointFileHeading(heading);
  EXPECT_EQ(heading, "x y point nte faa pom\n");
  EXPECT_TRUE(IsHeadingLine(kPointFileHeading, '.', kPointFileColumns));

  // Values that need care in printing: the largest double, the smallest subnormal, a negative
  // zero, and the neighbour of 1.0, which needs 17 significant digits to be told from 1.0.
  const PointRecord records[] = {
      {0, 0, 1, 0, 0, 0},
      {500000.125, 7199999.875, 17, 0.1, -12.345678901234567, 3},
      {-1.7976931348623157e308, 4.9e-324, 9007199254740992, 1e-300, 1e300, -0.0},
      {std::nextafter(1.0, 2.0), 0.30000000000000004, -5, 2.2250738585072014e-308, -7e22, 1e23},
  };
  for (const PointRecord& record : records) {
    std::string line;
    AppendPointFileLine(line, record);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with('\n'));
    // The first line break is the last character, so one record takes exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    PointRecord back;
    // The line break is cut off before the line is parsed.
    ASSERT_TRUE(ParsePointLine(std::string_view(line).substr(0, line.size() - 1), '.',
                               kPointFileColumns, back));
    const double written[] = {record.x, record.y, record.point, record.nte, record.faa, record.pom};
    const double read[] = {back.x, back.y, back.point, back.nte, back.faa, back.pom};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(read[i], written[i]);
      // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(read[i]), std::signbit(written[i]));
    }
  }
}

}  // namespace
