#include "view/result_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/numeric.h"

namespace {

// Bins of Freedman and Diaconis' width, 2 IQR / n^(1/3), 10 to 120 of them over the range.
std::size_t BinCount(const ValueRange& range, const Quartiles& quartiles, std::size_t count) {
  const double cubeRoot = std::cbrt(static_cast<double>(count));
  // The range over the IQR; not above 0 (nor a number) where the IQR is 0.
  const double spanPerIqr = RatioOfSpans(range.low, range.high, quartiles.lower, quartiles.upper);
  const double wanted =
      std::isfinite(spanPerIqr) && spanPerIqr > 0 ? spanPerIqr * cubeRoot / 2 : 10;
  // Never a cast of a number that is not finite.
  if (!(wanted > 10)) return 10;
  if (!(wanted < 120)) return 120;
  return static_cast<std::size_t>(std::ceil(wanted));
}

// The histogram of `values` over `range` (their robust range) with bins of BinCount; every value
// is counted, in a bin or as below or above the range.
Histogram MakeHistogram(const std::vector<double>& values, ValueRange range,
                        const Quartiles& quartiles) {
  Histogram h;
  if (!(range.high > range.low)) {
    // One value only: a narrow range about it, within the doubles.
    constexpr double kLargest = std::numeric_limits<double>::max();
    const double half = std::max(std::abs(range.low), 1.0) * 0.01;
    range = {std::max(range.low - half, -kLargest), std::min(range.high + half, kLargest)};
  }
  h.range = range;
  const std::size_t bins = BinCount(range, quartiles, values.size());
  h.counts.assign(bins, 0);
  for (const double d : values) {
    if (d < range.low) {
      ++h.below;
    } else if (d > range.high) {
      ++h.above;
    } else {
      const auto bin =
          static_cast<std::size_t>(RangeFraction(d, range) * static_cast<double>(bins));
      ++h.counts[std::min(bin, bins - 1)];
    }
  }
  for (std::size_t i = 0; i < bins; ++i) {
    h.centres.push_back(InterpolateBetween(
        range.low, range.high, (static_cast<double>(i) + 0.5) / static_cast<double>(bins)));
  }
  // Some room above the highest bar; four ticks or so up the count axis.
  h.countTop = std::max<double>(1, *std::max_element(h.counts.begin(), h.counts.end())) * 1.06;
  h.countTicks = MakeCountTicks(h.countTop, 4);
  return h;
}

// Five ticks or so up the colour bar, each with a decimal at least, and the range's ends.
ColourBarTicks MakeColourBarTicks(const ValueRange& range) {
  return {MakeAxisTicks(range.low, range.high, 5, 1), AxisFigureText(range.low, 3) + " to",
          AxisFigureText(range.high, 3)};
}

// Whether a colouring shows the density field or its Bouguer anomaly.
bool ColoursTheField(ColourBy colourBy) {
  return colourBy == ColourBy::Field || colourBy == ColourBy::Bouguer;
}

void CheckPictureOptions(const ResultTable* table, const PictureOptions& options) {
  const bool needsSe = options.colourBy == ColourBy::SeD || options.maxSe.has_value();
  if (needsSe && (table == nullptr || !table->hasSe)) {
    throw PictureOptionError(
        "colouring by se(d) or leaving points out by se(d) needs a file with an se_d column (the "
        "companion's CSV)");
  }
  if (ColoursTheField(options.colourBy) && (table == nullptr || !table->hasField)) {
    throw PictureOptionError(
        "colouring by the density field or its Bouguer anomaly needs a CSV with the field's "
        "columns (tovrel-density-cli --field-radius)");
  }
  if (!(options.densityRange.low < options.densityRange.high) ||
      !std::isfinite(options.densityRange.low) || !std::isfinite(options.densityRange.high)) {
    throw PictureOptionError("the density range needs a low below its high");
  }
}

// The d and se(d) of the passed points that --max-se keeps, for the summary.
struct PassedSample {
  std::vector<double> d;
  std::vector<std::optional<double>> se;
};

// Sorts every point into the picture's lists (coloured, grey, untrusted, beyond the range) and
// finds the extent; returns the passed points' d and se(d).
PassedSample SortPoints(ResultPicture& picture) {
  const PictureOptions& options = picture.options;
  const bool field = ColoursTheField(options.colourBy);
  const auto& records = picture.table->records;
  PassedSample passed;
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ResultRecord& r = records[i];
    minX = std::min(minX, r.point.x);
    maxX = std::max(maxX, r.point.x);
    minY = std::min(minY, r.point.y);
    maxY = std::max(maxY, r.point.y);
    if (options.maxSe && r.se_d && *r.se_d > *options.maxSe) {
      ++picture.summary.leftOut;
      continue;
    }
    const auto index = static_cast<std::uint32_t>(i);
    if (r.passed) {
      passed.d.push_back(r.result.d);
      passed.se.push_back(r.se_d);
    }
    if (field) {
      const bool hasValue =
          r.field && (options.colourBy == ColourBy::Field ? r.field->rho.has_value()
                                                          : r.field->bouguerField.has_value());
      if (hasValue) {
        picture.coloured.push_back(index);
      } else if (r.field && r.field->note == FieldNote::kOutsideRockRange) {
        // A field no rock has: its own mark and count, as a density beyond the range.
        picture.beyondDensityRange.push_back(index);
        ++picture.outsideRockRange;
      } else {
        picture.untrusted.push_back(index);
        ++picture.noFieldValue;
      }
    } else if (r.passed && (options.colourBy == ColourBy::D || r.se_d)) {
      picture.coloured.push_back(index);
    } else {
      picture.grey.push_back(index);
    }
  }
  if (!records.empty()) picture.extent = PointExtent{minX, minY, maxX, maxY};
  return passed;
}

// The summary's figures: the trust rule, d's figures of the trusted points and the Parasnis fit.
// Returns the trusted sample.
DSample Summarize(ResultPicture& picture, const PassedSample& passed) {
  const auto& records = picture.table->records;
  DSummary& s = picture.summary;
  s.points = records.size();
  s.passed = passed.d.size();
  if (!picture.options.maxSe) s.trust = MakeTrustRule(passed.se);
  const DSample trusted = SelectTrusted(s.trust, passed.d, passed.se, s.untrusted);
  s.figures = ComputeDFigures(trusted);
  std::vector<double> nte, g;
  for (const ResultRecord& r : records) {
    nte.push_back(r.point.nte);
    g.push_back(r.point.faa - r.point.pom);
  }
  s.parasnis = FitParasnis(nte, g);
  return trusted;
}

// Only the trusted points are coloured, and the colours span their values; those beyond take
// the end colours. The field comes from the trusted estimates already: every station with a
// value is coloured. A density beyond the rocks' range takes its own mark and stays out of the
// colours' range.
void ChooseColours(ResultPicture& picture) {
  const auto& records = picture.table->records;
  const bool field = ColoursTheField(picture.options.colourBy);
  const ValueRange& rocks = picture.options.densityRange;
  std::vector<std::uint32_t> trustedColoured;
  std::vector<double> trustedColourValues;
  for (const std::uint32_t i : picture.coloured) {
    if (!field && !picture.summary.trust.Trusts(records[i].se_d)) {
      picture.untrusted.push_back(i);
      continue;
    }
    const double value = ColourValue(picture, records[i]);
    if (ColoursADensity(picture.options.colourBy) && (value < rocks.low || value > rocks.high)) {
      picture.beyondDensityRange.push_back(i);
      continue;
    }
    trustedColoured.push_back(i);
    trustedColourValues.push_back(value);
  }
  picture.coloured = std::move(trustedColoured);
  picture.colourRange = RobustRange(std::move(trustedColourValues));
  if (picture.colourRange) {
    picture.colourBar = MakeColourBarTicks(*picture.colourRange);
    for (const std::uint32_t i : picture.coloured) {
      const double v = ColourValue(picture, records[i]);
      if (v < picture.colourRange->low) ++picture.colouredBelow;
      if (v > picture.colourRange->high) ++picture.colouredAbove;
    }
  }
}

// The side panel's histogram and figures: of the quantity coloured where it is the field, else
// of the trusted d.
void MakeSidePanel(ResultPicture& picture, const DSample& trusted) {
  const auto& records = picture.table->records;
  if (ColoursTheField(picture.options.colourBy)) {
    DSample shown;
    for (const std::uint32_t i : picture.coloured) shown.d.push_back(ColourValue(picture, records[i]));
    for (const std::uint32_t i : picture.beyondDensityRange) {
      if (picture.options.colourBy == ColourBy::Field && records[i].field->rho) {
        shown.d.push_back(*records[i].field->rho);
      }
    }
    shown.se.assign(shown.d.size(), std::nullopt);
    picture.histogramFigures = ComputeDFigures(shown);
    if (const auto range = RobustRange(shown.d)) {
      picture.histogram = MakeHistogram(shown.d, *range, picture.histogramFigures->quartiles);
    }
  } else {
    picture.histogramFigures = picture.summary.figures;
    if (const auto dRange = RobustRange(trusted.d)) {
      picture.histogram = MakeHistogram(trusted.d, *dRange, picture.summary.figures->quartiles);
    }
  }
}

}  // namespace

ResultPicture PrepareResultPicture(std::shared_ptr<const ResultTable> table,
                                   const std::string& fileName, const PictureOptions& options) {
  CheckPictureOptions(table.get(), options);
  ResultPicture picture;
  picture.table = table;
  picture.fileName = fileName;
  picture.options = options;
  if (table == nullptr) return picture;
  const PassedSample passed = SortPoints(picture);
  const DSample trusted = Summarize(picture, passed);
  ChooseColours(picture);
  MakeSidePanel(picture, trusted);
  return picture;
}

double ColourValue(const ResultPicture& picture, const ResultRecord& record) {
  switch (picture.options.colourBy) {
    case ColourBy::SeD:
      if (record.se_d) return *record.se_d;
      break;
    case ColourBy::Field:
      if (record.field && record.field->rho) return *record.field->rho;
      break;
    case ColourBy::Bouguer:
      if (record.field && record.field->bouguerField) return *record.field->bouguerField;
      break;
    case ColourBy::D:
      break;
  }
  return record.result.d;
}
