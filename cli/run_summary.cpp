/*
 * Builds the run's closing line from clauses that each begin with "; ", so that any of them can
 * drop out without harming the rest. SummaryLine first picks the trusted estimates, then takes
 * both the figures of d and the rock range clause from that one selection, and ends with
 * SurveyText when a survey is given. FieldSummary makes the density field's clauses separately
 * from a finished ResultField. Numbers go through std::to_chars, which ignores the locale.
 */
#include "cli/run_summary.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// "%.3f" in the classic locale, '.' like the result file, however long the number.
std::string Figure(double value) {
  // The largest double has 309 digits before the point; with sign, point and three decimals that
  // is 314 characters.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(text, end) : "?";
}

// The shortest text of a small number, "2" for 2.
std::string Shortest(double value) {
  // The shortest form of a double needs at most 24 characters, as it may switch to an exponent.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "?";
}

// A distance in metres in positional notation, as short as it reads back: "100000", "2500.5".
std::string Metres(double value) {
  char text[400];
  // Without the fixed format 100000 would come out as "1e+05", the shorter text.
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : "?";
}

// A share in per cent with one decimal: "12.5 %".
std::string Percent(double part, double whole) {
  char text[64];
  // A whole of 0 would give no number, so callers must ask only when there is something to share
  // out; both callers here test their counts first.
  const auto [end, error] = std::to_chars(text, text + sizeof text, 100 * part / whole,
                                          std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(text, end) + " %" : "?";
}

std::string RangeText(double low, double high) {
  return Shortest(low) + " to " + Shortest(high) + " g/cm3";
}

// Shared by RockRangeText and FieldSummary, so that both give the same explanation. It follows a
// colon or "because", hence no capital and no full stop.
constexpr const char* kWhatNoRockMeans =
    "a density no rock has says that the anomaly itself follows the relief (a dense body under "
    "the high ground, a regional field not removed, or terrain missing from nte)";

}  // namespace

std::string RockRangeText(const std::vector<double>& trustedD, double rockLow, double rockHigh) {
  std::size_t outside = 0;
  // Both limits count as inside. A NaN fails both comparisons and so counts as outside.
  for (const double d : trustedD) outside += d >= rockLow && d <= rockHigh ? 0 : 1;
  // An empty trustedD also ends here, which keeps the division below from a size of 0.
  if (outside == 0) return {};
  const double share = static_cast<double>(outside) / static_cast<double>(trustedD.size());
  std::string text = "; " + std::to_string(outside) + " of the trusted d (" +
                     Percent(static_cast<double>(outside), static_cast<double>(trustedD.size())) +
                     ") outside the rock range " + RangeText(rockLow, rockHigh);
  // The unrounded share decides: 1 of 20 is 0.05 and brings the warning, while 499 of 10000 is
  // printed as 5.0 % but does not.
  if (share >= kUnreliableOutsideShare) {
    text += ": the local densities are unreliable here, because " + std::string(kWhatNoRockMeans) +
            ", or the windows hold too few stations for the noise";
  }
  return text;
}

std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<std::optional<double>>& seOfPassed,
                        std::int64_t undefinedPoints, const SurveySummary* survey,
                        double rockLow, double rockHigh) {
  std::string line = stopped ? "Stopped: " : "";
  line += std::to_string(pointsWritten) + " points written to " + resultFile + ", " +
          std::to_string(dOfPassed.size()) + " passed their minimum";
  if (undefinedPoints > 0) line += ", " + std::to_string(undefinedPoints) + " undefined";
  const TrustRule rule = MakeTrustRule(seOfPassed);
  std::size_t untrusted = 0;
  const DSample trusted = SelectTrusted(rule, dOfPassed, seOfPassed, untrusted);
  // When there are no figures the whole d clause is left out, and the line goes on with se(d).
  if (const auto figures = ComputeDFigures(trusted)) {
    line += "; d: median " + Figure(figures->quartiles.median) + ", quartiles " +
            Figure(figures->quartiles.lower) + " and " + Figure(figures->quartiles.upper) +
            ", MAD " + Figure(figures->medianAbsoluteDeviation);
    if (figures->weightedMedian) line += ", weighted median " + Figure(*figures->weightedMedian);
    // Without a limit on se(d) there is no selection to describe, so the count of points is not
    // given.
    if (rule.seLimit) {
      line += " (from " + std::to_string(figures->count) +
              (figures->count == 1 ? " point" : " points") + " with se(d) at most " +
              Figure(*rule.seLimit) + ", " + Shortest(kTrustedSeFactor) + " x its median)";
    }
  }
  // Outside the block above, so the median se(d) is told even when d has no figures.
  if (rule.medianSe) line += "; se(d): median " + Figure(*rule.medianSe);
  line += RockRangeText(trusted.d, rockLow, rockHigh);
  if (survey == nullptr) return line;
  return line + SurveyText(*survey, pointsWritten, dOfPassed.size());
}

std::string SurveyText(const SurveySummary& survey, std::int64_t pointsWritten,
                       std::size_t passed) {
  std::string line;
  if (survey.parasnis) line += "; " + ParasnisSummaryText(survey.parasnis);
  if (survey.spacingM) {
    char text[400];
    // Precision 0 rounds to whole metres: 1042.6 becomes 1043.
    const auto [end, error] = std::to_chars(text, text + sizeof text, *survey.spacingM,
                                            std::chars_format::fixed, 0);
    if (error == std::errc()) line += "; station spacing " + std::string(text, end) + " m";
  }
  // Doubling the count avoids a fraction: of 2000 points 999 passed bring the hint (1998 < 2000),
  // 1000 do not.
  if (pointsWritten > 0 && 2 * static_cast<std::int64_t>(passed) < pointsWritten) {
    line += "; fewer than half of the points passed their minimum: tovrel-density-sweep shows "
            "how many pass and what d is at other radii";
  }
  return line;
}

std::string FieldSummary(const ResultField& field, double radiusM) {
  std::string text;
  // The other branch divides by field.trusted, so zero must be dealt with first.
  if (field.trusted == 0) {
    text = "; no density field: no point passed its minimum, so no estimate of d is trusted";
  } else {
    text = "; density field within " + Metres(radiusM) +
           " m: " + std::to_string(field.withValue) + " of " +
           std::to_string(field.stations) + " stations have a value, from " +
           std::to_string(field.trusted - field.lopsidedLeftOut) + " of " +
           std::to_string(field.trusted) + " trusted estimates";
    if (field.lopsidedLeftOut > 0) {
      text += " (" + std::to_string(field.lopsidedLeftOut) + ", " +
              Percent(static_cast<double>(field.lopsidedLeftOut),
                      static_cast<double>(field.trusted)) +
              ", left out for a lopsided window";
      // More than half must be left out: 2990 of 13281 gives 5980, too few for this remark, though
      // the 22.5 % is still told.
      if (2 * field.lopsidedLeftOut > field.trusted) {
        text += ": most of them, their windows lying to one side of their stations, as on a "
                "sparse or road survey; smaller radii keep more";
      }
      text += ")";
    }
    // shrinkage is optional; without it nothing is said on how the scatter of d compares with its
    // noise.
    if (const std::optional<ShrinkageFigures>& s = field.shrinkage) {
      text += s->varies ? "; the local densities differ by " + Figure(s->betweenSd) +
                              " g/cm3 beyond their noise of " + Figure(s->noiseSd) +
                              ", so the field follows them"
                        : "; the local densities scatter no more than their noise (" +
                              Figure(s->noiseSd) +
                              " g/cm3) allows, so the field is the reference density";
    }
    if (field.noTrustedEstimate > 0) {
      text += "; " + std::to_string(field.noTrustedEstimate) +
              " stations without a trusted estimate within the radius (field_note \"no trusted "
              "estimate\")";
    }
    if (field.outsideRockRange > 0) {
      text += "; " + std::to_string(field.outsideRockRange) +
              " stations with a field outside the rock range " +
              RangeText(field.rockLow, field.rockHigh) +
              ", left empty (field_note \"outside rock range\"): " + kWhatNoRockMeans;
    }
    if (field.nearOutsideRockRange > 0) {
      text += "; " + std::to_string(field.nearOutsideRockRange) +
              " stations take the reference density, more than " +
              std::to_string(std::lround(kMaxOutsideRockShare * 100)) +
              " % of the trusted estimates within the radius lying outside the rock range " +
              RangeText(field.rockLow, field.rockHigh) +
              " (field_note \"near values outside rock range\"): the estimates within the range "
              "beside them follow the same anomaly, not the rock";
    }
  }
  // Outside the branches above, so a reference density is told even when there is no field.
  if (field.referenceDensity) {
    text += "; Bouguer reference density " + Figure(*field.referenceDensity) +
            (field.referenceGiven ? " (given)" : " (weighted median of the trusted d)");
  }
  return text;
}
