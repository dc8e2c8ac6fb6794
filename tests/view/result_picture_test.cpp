#include "view/result_picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "results/result_file.h"
#include "tests/test_files.h"
#include "view/colour_scale.h"
#include "view/map_transform.h"
#include "view/picture_axes.h"
#include "view/picture_file.h"
#include "view/picture_layout.h"
#include "view/picture_painter.h"
#include "view/picture_text.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
constexpr QRgb kGrey = qRgb(165, 165, 165);
constexpr QRgb kUntrusted = qRgb(214, 214, 214);
constexpr QRgb kBeyondDensityRange = qRgb(214, 39, 40);

// Renders as SaveResultPicture does.
QImage Render(const ResultPicture& picture, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawResultPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), picture,
                    DefaultDataWindow(picture));
  return image;
}

// The pixel at the centre of a point's dot.
QRgb PixelOf(const QImage& image, const ResultPicture& picture, double x, double y) {
  const MapTransform transform(LayOutPicture(QRectF(image.rect())).map, DefaultDataWindow(picture));
  const QPointF p = transform.ToPixel(x, y);
  return image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

class ResultPictureTest : public testing::Test {
 protected:
  // Four points written by the run's writer: d 2, 2.5 and 3, and one below its minimum.
  std::shared_ptr<const ResultTable> TinyResult() {
    const std::string path = (dir_ / "tiny.dat").string();
    auto file = OpenResultFile(path);
    EXPECT_TRUE(file.has_value());
    WriteResultHeader(*file);
    WriteResultLine(*file, {0, 0, 1, 1, 3, 1}, {1, 2, 1, 2, 4, 1, 2, 6, 9});
    WriteResultLine(*file, {1000, 0, 2, 1, 3, 1}, {1, 2, 1, 2, 4.5, 1, 2.5, 6, 9});
    WriteResultLine(*file, {1000, 1000, 3, 1, 3, 1}, {1, 2, 1, 2, 5, 1, 3, 6, 9});
    WriteResultLine(*file, {0, 1000, 4, 1, 3, 1}, {0, 0, 0, 0, 0, 0, 0, 2, 1});
    CloseResultFile(*file);
    return std::make_shared<const ResultTable>(ReadResultFile(path));
  }

  TestFolder testFolder_{"tovrel_picture"};
  const fs::path dir_ = testFolder_.Path();
};

TEST_F(ResultPictureTest, ColoursEachPointByItsD) {
  const ResultPicture picture = PrepareResultPicture(TinyResult(), "tiny.dat", {});
  ASSERT_TRUE(picture.colourRange.has_value());
  EXPECT_DOUBLE_EQ(picture.colourRange->low, 2.02);
  EXPECT_DOUBLE_EQ(picture.colourRange->high, 2.98);
  EXPECT_EQ(picture.colouredBelow, 1u);
  EXPECT_EQ(picture.colouredAbove, 1u);
  EXPECT_EQ(picture.summary.points, 4u);
  EXPECT_EQ(picture.summary.passed, 3u);
  ASSERT_TRUE(picture.summary.figures.has_value());
  EXPECT_EQ(picture.summary.figures->quartiles.median, 2.5);
  EXPECT_EQ(picture.summary.figures->medianAbsoluteDeviation, 0.5);
  EXPECT_FALSE(picture.summary.figures->weightedMedian.has_value());  // no se(d) in the file
  EXPECT_FALSE(picture.summary.trust.seLimit.has_value());

  const QImage image = Render(picture, QSize(900, 560));
  EXPECT_EQ(image.size(), QSize(900, 560));
  EXPECT_EQ(PixelOf(image, picture, 0, 0),
            ViridisColour(0));  // d 2, below the range
  EXPECT_EQ(PixelOf(image, picture, 1000, 0),
            ViridisColour(128));  // d 2.5, its middle
  EXPECT_EQ(PixelOf(image, picture, 1000, 1000),
            ViridisColour(255));                                      // d 3, above it
  EXPECT_EQ(PixelOf(image, picture, 0, 1000), kGrey);                 // below its minimum
  EXPECT_EQ(PixelOf(image, picture, 500, 500), qRgb(255, 255, 255));  // no point there
}

// Every point of the file, passed or not, enters the fit: the four points worked by hand in the
// Parasnis test (slope 1.4), one of them below its minimum; a file whose nte does not vary has none.
TEST_F(ResultPictureTest, CarriesTheParasnisDensityOfTheWholeSurvey) {
  const std::string path = (dir_ / "parasnis.dat").string();
  auto file = OpenResultFile(path);
  ASSERT_TRUE(file.has_value());
  WriteResultHeader(*file);
  const double nte[] = {0, 1, 2, 3};
  const double g[] = {1, 3, 2, 6};
  for (int i = 0; i < 4; ++i) {
    const DiskRingResult passed{1, 2, 1, 2, 4, 1, 2, 6, 9};
    WriteResultLine(*file, {i * 100.0, 0, i + 1.0, nte[i], g[i] + 0.5, 0.5},
                    i == 3 ? DiskRingResult{0, 0, 0, 0, 0, 0, 0, 1, 1} : passed);
  }
  CloseResultFile(*file);
  const ResultPicture picture = PrepareResultPicture(
      std::make_shared<const ResultTable>(ReadResultFile(path)), "parasnis.dat", {});
  ASSERT_TRUE(picture.summary.parasnis.has_value());
  EXPECT_EQ(picture.summary.parasnis->count, 4u);
  EXPECT_NEAR(picture.summary.parasnis->slope, 1.4, 1e-12);
  EXPECT_FALSE(
      PrepareResultPicture(TinyResult(), "tiny.dat", {}).summary.parasnis.has_value());
  EXPECT_EQ(Render(picture, QSize(900, 560)).size(), QSize(900, 560));
}

TEST_F(ResultPictureTest, SavesPngAndSvgOfTheAskedSize) {
  const ResultPicture picture = PrepareResultPicture(TinyResult(), "tiny.dat", {});
  const QString png = QString::fromStdString((dir_ / "map.png").string());
  EXPECT_EQ(SaveResultPicture(png, picture, QSize(640, 400), DefaultDataWindow(picture)), "");
  EXPECT_EQ(QImage(png).size(), QSize(640, 400));
  const QString svg = QString::fromStdString((dir_ / "map.svg").string());
  EXPECT_EQ(SaveResultPicture(svg, picture, QSize(640, 400), DefaultDataWindow(picture)), "");
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<svg"));

  const QString noFolder = QString::fromStdString((dir_ / "missing" / "map.png").string());
  EXPECT_EQ(SaveResultPicture(noFolder, picture, QSize(640, 400), DefaultDataWindow(picture)),
            "Error by writing file " + noFolder + ": No such file or directory");
  const QString unknown = QString::fromStdString((dir_ / "map.xyz").string());
  EXPECT_NE(SaveResultPicture(unknown, picture, QSize(640, 400), DefaultDataWindow(picture)), "");
  EXPECT_FALSE(QFile::exists(unknown));
}

TEST_F(ResultPictureTest, FindsThePointUnderTheMouse) {
  const ResultPicture picture = PrepareResultPicture(TinyResult(), "tiny.dat", {});
  const MapTransform transform(LayOutPicture(QRectF(0, 0, 900, 560)).map,
                               DefaultDataWindow(picture));
  const QPointF near = transform.ToPixel(1000, 0) + QPointF(3, -2);
  EXPECT_EQ(PointAt(picture, transform, near, 8), std::optional<std::size_t>(1));
  EXPECT_EQ(PointAt(picture, transform, transform.ToPixel(500, 500), 8), std::nullopt);
  EXPECT_EQ(PointDescription(picture.table->records[1], false),
            "point 2\nx 1000.000\ny 0.000\nd 2.500\nn 6, N 9");
  EXPECT_EQ(PointDescription(picture.table->records[3], false),
            "point 4\nx 0.000\ny 1000.000\nd - (below the minimum)\nn 2, N 1");
}

// Passed points with the given d, on a line along x.
std::shared_ptr<const ResultTable> PassedPoints(const std::vector<double>& ds) {
  auto table = std::make_shared<ResultTable>();
  for (std::size_t i = 0; i < ds.size(); ++i) {
    ResultRecord r;
    r.point = {100.0 * static_cast<double>(i), 0, static_cast<double>(i + 1), 1, 1, 1};
    r.result = {1, 1, 1, 2, 2, 2, ds[i], 5, 9};
    r.passed = true;
    table->records.push_back(r);
  }
  return table;
}

// d near the ends of the double range, as tiny radii give: finite figures and ranges, 10 to 120
// bins, every value counted, and a picture that draws.
TEST(ResultPictureExtremes, StaysFiniteAndCountsEveryValue) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const std::vector<double> samples[] = {
      {-1e308, 1e308},      {-kMax, -kMax, kMax, kMax},
      {2.5, 2.5, 2.5, 2.5}, {kMax, kMax, kMax},
      {-kMax, -kMax},       {0, 0, 1e308, -1e308, 2, 3, 2.5, 2.6, -kMax, kMax},
  };
  for (const auto& ds : samples) {
    SCOPED_TRACE(testing::PrintToString(ds));
    // A density range as wide as the doubles, so that the extremes are coloured.
    const ResultPicture picture = PrepareResultPicture(PassedPoints(ds), "extreme.dat",
                                                       {ColourBy::D, std::nullopt, {-kMax, kMax}});
    ASSERT_TRUE(picture.summary.figures.has_value());
    const Quartiles* const q = &picture.summary.figures->quartiles;
    EXPECT_TRUE(std::isfinite(q->lower) && std::isfinite(q->median) && std::isfinite(q->upper));
    EXPECT_LE(q->lower, q->median);
    EXPECT_LE(q->median, q->upper);
    ASSERT_TRUE(picture.colourRange.has_value());
    EXPECT_TRUE(std::isfinite(picture.colourRange->low) &&
                std::isfinite(picture.colourRange->high));
    EXPECT_LE(picture.colourRange->low, picture.colourRange->high);
    const Histogram& h = picture.histogram;
    EXPECT_TRUE(std::isfinite(h.range.low) && std::isfinite(h.range.high));
    EXPECT_LT(h.range.low, h.range.high);
    EXPECT_GE(h.counts.size(), 10u);
    EXPECT_LE(h.counts.size(), 120u);
    const std::size_t counted = std::accumulate(h.counts.begin(), h.counts.end(), std::size_t{0});
    EXPECT_EQ(counted + h.below + h.above, ds.size());
    const QImage image = Render(picture, QSize(900, 560));
    EXPECT_EQ(image.size(), QSize(900, 560));
  }
}

// The ticks come prepared with the picture's data, their texts ready to draw: a histogram of a few
// values counts in whole numbers, and coordinates near the end of the double range are labelled
// in scientific notation, short and each its own, where they were 300-digit labels running into
// each other.
TEST(ResultPictureTicks, CountsAreWholeAndHugeCoordinatesShort) {
  const ResultPicture few =
      PrepareResultPicture(PassedPoints({2.5, 2.6, 2.7, 2.8, 2.9}), "few", {});
  std::vector<std::string> counts;
  for (const AxisTick& tick : few.histogram.countTicks) counts.push_back(tick.label);
  EXPECT_EQ(counts, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(few.histogram.centres.size(), few.histogram.counts.size());
  ASSERT_FALSE(few.colourBar.ticks.empty());
  EXPECT_EQ(few.colourBar.lowText, FixedText(few.colourRange->low, 3) + " to");

  auto table = std::make_shared<ResultTable>();
  for (int i = 0; i < 5; ++i) {
    ResultRecord r;
    r.point = {(4.9 + 0.05 * i) * 1e299, (5.4 - 0.01 * i) * 1e300, i + 1.0, 1, 1, 1};
    r.result = {1, 1, 1, 2, 2, 2, 2.5 + 0.1 * i, 5, 9};
    r.passed = true;
    table->records.push_back(r);
  }
  const ResultPicture huge = PrepareResultPicture(table, "huge", {});
  const PictureLayout layout = LayOutPicture(QRectF(0, 0, 1600, 1000));
  const PictureAxes axes =
      PreparePictureAxes(huge, layout, MapTransform(layout.map, DefaultDataWindow(huge)));
  for (const auto* ticks : {&axes.mapX, &axes.mapY}) {
    ASSERT_GE(ticks->size(), 2u);
    std::set<std::string> labels;
    for (const AxisTick& tick : *ticks) {
      EXPECT_LE(tick.label.size(), 12u) << tick.label;
      EXPECT_NE(tick.label.find("e+"), std::string::npos) << tick.label;
      labels.insert(tick.label);
    }
    EXPECT_EQ(labels.size(), ticks->size());
  }
  EXPECT_LE(axes.scaleBarLabel.size(), 12u) << axes.scaleBarLabel;
}

// Points of a CSV along x: d 2, 2.05, ..., 3 with se(d) 0.1, then three wild ones, d -50, 50 and
// 60, with se(d) 5 or 8, as a real survey has where disk and ring hardly differ in relief.
std::shared_ptr<const ResultTable> SaneAndWild() {
  auto table = std::make_shared<ResultTable>();
  table->hasSe = true;
  const auto add = [&](double d, double se) {
    ResultRecord r;
    const auto i = static_cast<double>(table->records.size());
    r.point = {100 * i, 0, i + 1, 1, 1, 1};
    r.result = {1, 1, 1, 2, 2, 2, d, 5, 9};
    r.passed = true;
    r.se_d = se;
    table->records.push_back(r);
  };
  for (int i = 0; i <= 20; ++i) add(2 + i / 20.0, 0.1);
  add(-50, 5);
  add(50, 5);
  add(60, 8);
  return table;
}

// The colours and the figures come from the trusted points (se(d) at most twice its median): the
// wild values no longer wash out the others' colours, and they are drawn in the light grey of the
// points not trusted, never in the end colours that mark the trusted values beyond the range.
TEST(ResultPictureTrust, WildValuesNoLongerSetTheColourRange) {
  const auto table = SaneAndWild();
  const ResultPicture picture = PrepareResultPicture(table, "wild.csv", {});
  EXPECT_EQ(picture.summary.trust.medianSe, 0.1);
  EXPECT_EQ(picture.summary.trust.seLimit, 0.2);
  EXPECT_EQ(picture.summary.untrusted, 3u);
  EXPECT_EQ(picture.summary.passed, 24u);
  ASSERT_TRUE(picture.colourRange.has_value());
  EXPECT_DOUBLE_EQ(picture.colourRange->low, 2.02);
  EXPECT_DOUBLE_EQ(picture.colourRange->high, 2.98);
  EXPECT_EQ(picture.untrusted, (std::vector<std::uint32_t>{21, 22, 23}));
  EXPECT_EQ(picture.coloured.size(), 21u);
  EXPECT_EQ(picture.colouredBelow, 1u);  // d 2
  EXPECT_EQ(picture.colouredAbove, 1u);  // d 3
  ASSERT_TRUE(picture.summary.figures.has_value());
  EXPECT_EQ(picture.summary.figures->count, 21u);
  EXPECT_DOUBLE_EQ(picture.summary.figures->quartiles.median, 2.5);
  EXPECT_EQ(picture.summary.figures->weightedMedian, 2.5);
  EXPECT_EQ(picture.histogram.below + picture.histogram.above, 2u);  // d 2 and 3 of the trusted

  const QImage image = Render(picture, QSize(900, 560));
  EXPECT_EQ(PixelOf(image, picture, 0, 0), ViridisColour(0));       // d 2
  EXPECT_EQ(PixelOf(image, picture, 2000, 0), ViridisColour(255));  // d 3
  const int middle = ColourIndex(2.5, *picture.colourRange);
  EXPECT_NEAR(middle, 128, 1);
  EXPECT_EQ(PixelOf(image, picture, 1000, 0), ViridisColour(middle));  // d 2.5
  EXPECT_EQ(PixelOf(image, picture, 2100, 0), kUntrusted);             // d -50
  EXPECT_EQ(PixelOf(image, picture, 2200, 0), kUntrusted);             // d 50
  EXPECT_EQ(PixelOf(image, picture, 2300, 0), kUntrusted);             // d 60

  // Coloured by se(d), the same points are not trusted and drawn alike.
  const ResultPicture bySe = PrepareResultPicture(table, "wild.csv", {ColourBy::SeD, std::nullopt});
  EXPECT_EQ(bySe.untrusted, picture.untrusted);
  const QImage seImage = Render(bySe, QSize(900, 560));
  EXPECT_EQ(PixelOf(seImage, bySe, 2300, 0), kUntrusted);
  EXPECT_EQ(PixelOf(seImage, bySe, 0, 0), ViridisColour(128));  // se(d) 0.1, the only value

  // A limit of the user's replaces the rule: every point shown counts, the wild ones too. Beyond
  // the rocks' densities they take the red mark, and the colours keep to the densities within.
  const ResultPicture limited = PrepareResultPicture(table, "wild.csv", {ColourBy::D, 10.0});
  EXPECT_FALSE(limited.summary.trust.seLimit.has_value());
  EXPECT_EQ(limited.summary.untrusted, 0u);
  EXPECT_TRUE(limited.untrusted.empty());
  EXPECT_EQ(limited.beyondDensityRange.size(), 3u);
  EXPECT_GE(limited.colourRange->low, kRockDensityRange.low);
  EXPECT_LE(limited.colourRange->high, kRockDensityRange.high);
  const QImage limitedImage = Render(limited, QSize(900, 560));
  EXPECT_EQ(PixelOf(limitedImage, limited, 2300, 0), kBeyondDensityRange);  // d 60, trusted now
  // A range of the user's that takes them in colours them again.
  const ResultPicture wide =
      PrepareResultPicture(table, "wild.csv", {ColourBy::D, 10.0, {-100, 100}});
  EXPECT_TRUE(wide.beyondDensityRange.empty());
  EXPECT_LT(wide.colourRange->low, -20);
  const QImage wideImage = Render(wide, QSize(900, 560));
  EXPECT_NE(PixelOf(wideImage, wide, 0, 0), ViridisColour(0));
  EXPECT_EQ(PixelOf(wideImage, wide, 2300, 0), ViridisColour(255));
}

// The companion's CSV: colouring by se(d), and leaving out the points whose se(d) is too large.
TEST(ResultPictureCsv, ColoursBySeAndLeavesOutLargeSe) {
  const auto table =
      std::make_shared<const ResultTable>(ReadResultFile(kData + "/result_csv_with_se.csv"));
  // Points 17 (se 0.125) and 21 (se 2.5) passed with an se(d); 20 passed without one.
  const ResultPicture bySe = PrepareResultPicture(table, "se.csv", {ColourBy::SeD, std::nullopt});
  EXPECT_EQ(bySe.coloured, (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(bySe.grey, (std::vector<std::uint32_t>{1, 2, 3}));
  QImage image = Render(bySe, QSize(900, 560));
  EXPECT_EQ(PixelOf(image, bySe, 0, 0), ViridisColour(0));
  EXPECT_EQ(PixelOf(image, bySe, 400, 80), ViridisColour(255));
  EXPECT_EQ(PixelOf(image, bySe, 300.25, 60), kGrey);

  const ResultPicture limited = PrepareResultPicture(table, "se.csv", {ColourBy::D, 1.0});
  EXPECT_EQ(limited.summary.leftOut, 1u);
  EXPECT_EQ(limited.summary.passed,
            2u);  // 17 and 20: a point without se(d) stays
  EXPECT_EQ(limited.summary.figures->quartiles.median, (2.375 + 3.5) / 2);
  image = Render(limited, QSize(900, 560));
  EXPECT_EQ(PixelOf(image, limited, 400, 80), qRgb(255, 255, 255));  // left out
  EXPECT_NE(PixelOf(image, limited, 0, 0), qRgb(255, 255, 255));

  // A result file has no se(d) to colour by.
  const auto noSe = std::make_shared<const ResultTable>();
  EXPECT_THROW(PrepareResultPicture(noSe, "out.dat", {ColourBy::SeD, std::nullopt}),
               PictureOptionError);
  EXPECT_THROW(PrepareResultPicture(noSe, "out.dat", {ColourBy::D, 0.5}), PictureOptionError);
}

}  // namespace

// A CSV with the density field: stations along x with field values 2.0, 2.6 and 4.0 (beyond the
// rocks' densities) and one without a value.
std::shared_ptr<const ResultTable> FieldStations() {
  auto table = std::make_shared<ResultTable>();
  table->hasSe = true;
  table->hasField = true;
  const auto add = [&](std::optional<double> rho) {
    ResultRecord r;
    const auto i = static_cast<double>(table->records.size());
    r.point = {1000 * i, 0, i + 1, 10, 30, 1};
    r.result = {1, 1, 1, 2, 2, 2, 2.5, 5, 9};
    r.passed = true;
    r.result.passed = true;
    r.se_d = 0.1;
    FieldColumns field;
    if (rho) {
      field = {rho, 0.01, 12, 4.0, 30 - 1 - *rho * 10};
    }
    r.field = field;
    table->records.push_back(r);
  };
  for (const std::optional<double> rho : {std::optional<double>(2.0), std::optional<double>(2.6),
                                          std::optional<double>(4.0), std::optional<double>()}) {
    add(rho);
  }
  table->records.back().field->note = FieldNote::kNoTrustedEstimate;
  // A station whose field the companion left empty as outside the rock range.
  add(std::nullopt);
  table->records.back().field->n = 12;
  table->records.back().field->note = FieldNote::kOutsideRockRange;
  return table;
}

// Coloured by the field or its anomaly, the side panel's histogram and figures are of that
// quantity, and a station left empty as outside the rock range has the mark of a density beyond
// it and its own count.
TEST(ResultPictureField, ThePanelFollowsTheQuantityColoured) {
  const auto table = FieldStations();
  const ResultPicture field =
      PrepareResultPicture(table, "field.csv", {ColourBy::Field, std::nullopt});
  EXPECT_EQ(field.beyondDensityRange, (std::vector<std::uint32_t>{4, 2}));
  EXPECT_EQ(field.outsideRockRange, 1u);
  EXPECT_EQ(field.noFieldValue, 1u);
  ASSERT_TRUE(field.histogramFigures);
  EXPECT_EQ(field.histogramFigures->count, 3u);  // 2.0, 2.6 and 4.0
  EXPECT_DOUBLE_EQ(field.histogramFigures->quartiles.median, 2.6);
  const ResultPicture bouguer =
      PrepareResultPicture(table, "field.csv", {ColourBy::Bouguer, std::nullopt});
  EXPECT_EQ(bouguer.beyondDensityRange, (std::vector<std::uint32_t>{4}));
  ASSERT_TRUE(bouguer.histogramFigures);
  EXPECT_DOUBLE_EQ(bouguer.histogramFigures->quartiles.median, 3);  // of 9, 3 and -11
  // Coloured by d, the panel stays that of d.
  const ResultPicture d = PrepareResultPicture(table, "field.csv", {ColourBy::D, std::nullopt});
  EXPECT_DOUBLE_EQ(d.histogramFigures->quartiles.median, 2.5);
  const QImage image = Render(bouguer, QSize(900, 560));
  EXPECT_EQ(PixelOf(image, bouguer, 4000, 0), kBeyondDensityRange);
}

TEST(ResultPictureField, ColoursTheFieldAndMarksStationsWithoutAValue) {
  const auto table = FieldStations();
  const ResultPicture field =
      PrepareResultPicture(table, "field.csv", {ColourBy::Field, std::nullopt});
  EXPECT_EQ(field.coloured, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(field.beyondDensityRange, (std::vector<std::uint32_t>{4, 2}));
  EXPECT_EQ(field.untrusted, (std::vector<std::uint32_t>{3}));
  EXPECT_TRUE(field.grey.empty());
  const QImage image = Render(field, QSize(900, 560));
  EXPECT_EQ(PixelOf(image, field, 0, 0), ViridisColour(0));        // 2.0
  EXPECT_EQ(PixelOf(image, field, 1000, 0), ViridisColour(255));   // 2.6
  EXPECT_EQ(PixelOf(image, field, 2000, 0), kBeyondDensityRange);  // 4.0
  EXPECT_EQ(PixelOf(image, field, 3000, 0), kUntrusted);           // no value

  // The anomaly is no density: 4.0's anomaly, -11 mGal, is coloured like the others.
  const ResultPicture bouguer =
      PrepareResultPicture(table, "field.csv", {ColourBy::Bouguer, std::nullopt});
  EXPECT_EQ(bouguer.coloured, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(bouguer.beyondDensityRange, (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(bouguer.untrusted, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(ColourValue(bouguer, table->records[0]), 9);
}

TEST(ResultPictureField, NeedsTheFieldsColumnsAndASaneRange) {
  auto plain = std::make_shared<ResultTable>(*FieldStations());
  plain->hasField = false;
  for (const ColourBy colourBy : {ColourBy::Field, ColourBy::Bouguer}) {
    EXPECT_THROW(PrepareResultPicture(plain, "plain.csv", {colourBy, std::nullopt}),
                 PictureOptionError);
  }
  EXPECT_THROW(PrepareResultPicture(FieldStations(), "field.csv", {ColourBy::D, {}, {3, 2}}),
               PictureOptionError);
}
