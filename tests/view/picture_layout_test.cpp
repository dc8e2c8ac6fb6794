#include "view/picture_layout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <cmath>

#include "view/picture_painter.h"

namespace {

// The colour bar's title, set upright beside the bar, keeps clear of the map, the bar and the
// histogram's tick labels at every size the map program accepts (200 to 20000 pixels a side),
// for every quantity the map colours by.
TEST(LayOutPicture, KeepsTheColourBarTitleClearOfTheHistogramAndTheMap) {
  const struct {
    double width, height;
  } sizes[] = {{200, 200},   {320, 240},   {640, 480},   {1200, 800},    {1600, 1000},
               {1000, 1600}, {20000, 200}, {200, 20000}, {20000, 20000}, {900, 560}};
  for (const auto& size : sizes) {
    const PictureLayout layout = LayOutPicture(QRectF(0, 0, size.width, size.height));
    const double f = layout.fontPixels;
    QFont pictureFont(QStringLiteral("DejaVu Sans"));
    pictureFont.setPixelSize(static_cast<int>(std::lround(f)));
    // The histogram's count labels end at its frame, less the tick; a count of a million is the
    // widest a survey gives them.
    const QFontMetricsF metrics(pictureFont);
    const double labels = metrics.horizontalAdvance(QStringLiteral("1000000")) + 0.6 * f;
    const QRectF histogramLabels(layout.histogram.left() - labels, layout.histogram.top() - f,
                                 labels, layout.histogram.height() + 2 * f);
    for (const ColourBy by : {ColourBy::D, ColourBy::SeD, ColourBy::Field, ColourBy::Bouguer}) {
      const QString title = ColourBarTitle(by);
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                   title.toStdString());
      QFont font = pictureFont;
      const QRectF box = ColourBarTitleBox(layout, font, title);
      EXPECT_LE(font.pixelSize(), pictureFont.pixelSize());
      // The text fits its box.
      const QFontMetricsF used(font);
      EXPECT_LE(used.horizontalAdvance(title), box.height() + 0.5);
      EXPECT_FALSE(box.intersects(histogramLabels));
      EXPECT_FALSE(box.intersects(layout.histogram));
      EXPECT_FALSE(box.intersects(layout.colourBar));
      EXPECT_LE(box.right(), layout.colourBar.left());
      EXPECT_GE(box.top(), layout.colourBarTitle.top() - 0.5);
      EXPECT_LE(box.bottom(), layout.colourBarTitle.bottom() + 0.5);
      // Where the map has room at all, the title stays off it.
      if (layout.map.width() > 0) {
        EXPECT_GE(box.left(), layout.map.right());
      }
    }
  }
}

}  // namespace
