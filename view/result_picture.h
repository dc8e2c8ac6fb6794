#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "crs/crs.h"
#include "results/field_columns.h"
#include "results/parasnis.h"
#include "results/result_file_reader.h"
#include "results/result_statistics.h"
#include "results/trust_rule.h"
#include "view/axis_ticks.h"
#include "view/value_range.h"

// The picture of a result file, as data: which points are grey and which coloured, by what and over
// which range, the histogram of d and the summary. PrepareResultPicture makes it once, without any
// toolkit; view/picture_painter.h paints it.

// d, its standard error, the density field (rho_field) or the field's Bouguer anomaly
// (bouguer_field); the last two need a CSV written with a density field.
enum class ColourBy { D, SeD, Field, Bouguer };

// The densities that rocks near the surface can have, in g/cm3 (results/field_columns.h). A colour
// range of d or of the field never reaches beyond it.
inline constexpr ValueRange kRockDensityRange{kRockDensityLow, kRockDensityHigh};

struct PictureOptions {
  ColourBy colourBy = ColourBy::D;
  // Points whose se(d) exceeds this are left out of the map and of the figures; a point without an
  // se(d) stays.
  std::optional<double> maxSe;
  // Coloured by d or by the field, a value beyond this range takes a mark of its own
  // (ResultPicture::beyondDensityRange) and the colours span the values within it.
  ValueRange densityRange = kRockDensityRange;
};

// The figures of d of the passed points shown that can be trusted (results/trust_rule.h), as the
// companion's summary computes them.
struct DSummary {
  std::size_t points = 0;   // every point of the file
  std::size_t passed = 0;   // passed and shown
  std::size_t leftOut = 0;  // left out by the se(d) threshold
  // The rule of the trusted points; an se(d) threshold given in the options replaces it (every
  // point shown is then trusted). `untrusted` counts the passed points shown that it leaves out
  // of the figures and the ranges; they are drawn in a mark of their own
  // (ResultPicture::untrusted).
  TrustRule trust;
  std::size_t untrusted = 0;
  std::optional<DFigures> figures;
  // The Parasnis density of the whole survey, from every point of the file (results/parasnis.h),
  // shown beside the local figures; nothing where nte does not vary.
  std::optional<ParasnisFit> parasnis;
};

// The histogram of d of the trusted points.
struct Histogram {
  ValueRange range;  // the bins span it: their robust range, widened where it is one value
  std::vector<std::uint32_t> counts;  // 10 to 120 equal bins
  std::vector<double> centres;        // the value at the middle of each bin
  std::size_t below = 0;              // values under the range
  std::size_t above = 0;              // values over it
  // The top of the count axis, a little above the highest bar, and its whole-number ticks.
  double countTop = 1;
  std::vector<AxisTick> countTicks;
};

// The colour bar's ticks over the colour range and the texts of the range's ends.
struct ColourBarTicks {
  std::vector<AxisTick> ticks;
  std::string lowText;
  std::string highText;
};

// The smallest and largest x and y of the points (x to the right, y upwards).
struct PointExtent {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
};

struct ResultPicture {
  std::shared_ptr<const ResultTable> table;
  std::string fileName;  // shown in the title, without its folder (UTF-8)
  PictureOptions options;
  // Indices into table->records: the grey points (not passed, or without the value coloured by),
  // the passed points that the trust rule leaves out (drawn in a mark of their own, beneath the
  // others, so that the least reliable d never take the strongest colours) and the coloured ones,
  // all trusted; points left out by an se(d) threshold are in none.
  // Coloured by the field or its anomaly, `untrusted` holds the stations without a trusted
  // estimate instead, `beyondDensityRange` those whose field lies outside the rock range
  // (field_note), and nothing is grey. Coloured by d or the field, the points whose value lies
  // beyond the density range are in `beyondDensityRange` instead of `coloured`, drawn in a mark of
  // their own.
  std::vector<std::uint32_t> grey;
  std::vector<std::uint32_t> untrusted;
  std::vector<std::uint32_t> coloured;
  std::vector<std::uint32_t> beyondDensityRange;
  std::optional<PointExtent> extent;      // nothing without points
  std::optional<ValueRange> colourRange;  // the robust range of the trusted coloured points' values
  std::size_t colouredBelow = 0;  // trusted values under the colour range, drawn in its end colour
  std::size_t colouredAbove = 0;
  ColourBarTicks colourBar;  // empty without a colour range
  DSummary summary;
  // The side panel's histogram and figures: of the trusted d, or coloured by the field or its
  // Bouguer anomaly, of that quantity at the stations that have it.
  Histogram histogram;
  std::optional<DFigures> histogramFigures;
  std::size_t outsideRockRange = 0;  // coloured by the field or its anomaly: field_note says so
  std::size_t noFieldValue = 0;      // coloured by the field or its anomaly: no trusted estimate
  // The CRS of x and y when known: the map then draws the graticule and names the CRS.
  std::optional<Crs> crs;
};

// Whether a colouring shows a density, whose colours stay within the density range.
inline bool ColoursADensity(ColourBy colourBy) {
  return colourBy == ColourBy::D || colourBy == ColourBy::Field;
}

// The options ask for se(d) or the field's columns, but the file has none.
class PictureOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PictureOptionError when the options need an se(d) column or the field's columns that the
// table lacks, or give a density range that is not low < high (finite).
ResultPicture PrepareResultPicture(std::shared_ptr<const ResultTable> table,
                                   const std::string& fileName, const PictureOptions& options);

// The value a coloured point is coloured by.
double ColourValue(const ResultPicture& picture, const ResultRecord& record);
