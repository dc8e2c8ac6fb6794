#include "view/graticule_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "view/map_transform.h"
#include "view/picture_layout.h"
#include "view/picture_painter.h"
#include "view/result_picture.h"

namespace {

// Four passed points around 21 E, 30 S in UTM zone 34S, whose central meridian 21 E is the line
// x = 500000 through the empty middle of the map.
ResultPicture FourCorners() {
  auto table = std::make_shared<ResultTable>();
  double point = 1;
  for (const double x : {400000.0, 600000.0}) {
    for (const double y : {6600000.0, 6700000.0}) {
      ResultRecord record;
      record.point = {x, y, point++, 1, 2, 3};
      record.passed = true;
      record.result.d = 2 + point / 10;
      record.result.passed = true;
      table->records.push_back(record);
    }
  }
  return PrepareResultPicture(table, "corners.csv", PictureOptions());
}

// The pixels of the map's column at x = 500000 that are not white, over the middle half of its
// height (clear of the labels and the CRS's name).
int MarkedPixelsOnTheMeridian(const ResultPicture& picture) {
  QImage image(800, 500, QImage::Format_ARGB32);
  const QRectF area(0, 0, 800, 500);
  {
    QPainter painter(&image);
    DrawResultPicture(painter, area, picture, DefaultDataWindow(picture));
  }
  const PictureLayout layout = LayOutPicture(area);
  const MapTransform transform(layout.map, DefaultDataWindow(picture));
  const int column = static_cast<int>(std::lround(transform.ToPixel(500000, 6650000).x()));
  int marked = 0;
  const int top = static_cast<int>(layout.map.top() + layout.map.height() / 4);
  const int bottom = static_cast<int>(layout.map.bottom() - layout.map.height() / 4);
  for (int row = top; row < bottom; ++row) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (image.pixel(column + dx, row) != qRgb(255, 255, 255)) {
        ++marked;
        break;
      }
    }
  }
  return marked;
}

TEST(DrawGraticule, DrawsTheMeridianWhereProjPutsIt) {
  ResultPicture picture = FourCorners();
  EXPECT_EQ(MarkedPixelsOnTheMeridian(picture), 0);
  picture.crs = ParseCrsOption("EPSG:32734");
  // A dashed line: at least a third of the rows.
  EXPECT_GT(MarkedPixelsOnTheMeridian(picture), 40);
}

}  // namespace
