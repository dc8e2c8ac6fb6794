/*
 * Builds the summary of a run by appending clauses that begin with "; " and leaving out those
 * whose value is absent. SummaryLine derives a trust rule from the standard errors, selects the
 * trusted d under it and takes the median, quartiles and MAD from that selection, not from every
 * passed point. Given a survey, it ends with the text of SurveyText, which can also be called
 * alone for the same tail. FieldSummary makes a separate clause that SummaryLine does not include.
 */
#include "cli/run_summary.h"

#include <charconv>

namespace {

// "%.3f" in the classic locale, '.' like the result file, however long the number.
std::string Figure(double value) {
  // The largest double has 309 digits before the point, so 400 characters hold any finite value
  // with its sign and three decimals.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(text, end) : "?";
}

// The shortest text of a small number, "2" for 2.
std::string Shortest(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "?";
}

// A distance in metres in positional notation, as short as it reads back: "100000", "2500.5".
std::string Metres(double value) {
  char text[400];
  // The fixed format must be named: left to choose, to_chars takes the shorter form and writes
  // 100000 as 1e+05.
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : "?";
}

}  // namespace

std::string SummaryLine(const std::string& resultFile, std::int64_t pointsWritten,
                        const std::vector<double>& dOfPassed, bool stopped,
                        const std::vector<std::optional<double>>& seOfPassed,
                        std::int64_t undefinedPoints, const SurveySummary* survey) {
  std::string line = stopped ? "Stopped: " : "";
  line += std::to_string(pointsWritten) + " points written to " + resultFile + ", " +
          std::to_string(dOfPassed.size()) + " passed their minimum";
  if (undefinedPoints > 0) line += ", " + std::to_string(undefinedPoints) + " undefined";
  const TrustRule rule = MakeTrustRule(seOfPassed);
  std::size_t untrusted = 0;
  const DSample trusted = SelectTrusted(rule, dOfPassed, seOfPassed, untrusted);
  if (const auto figures = ComputeDFigures(trusted)) {
    line += "; d: median " + Figure(figures->quartiles.median) + ", quartiles " +
            Figure(figures->quartiles.lower) + " and " + Figure(figures->quartiles.upper) +
            ", MAD " + Figure(figures->medianAbsoluteDeviation);
    if (figures->weightedMedian) line += ", weighted median " + Figure(*figures->weightedMedian);
    // The count here is that of the sample behind the figures, which can be smaller than the
    // number of passed points given earlier in the line.
    if (rule.seLimit) {
      line += " (from " + std::to_string(figures->count) +
              (figures->count == 1 ? " point" : " points") + " with se(d) at most " +
              Figure(*rule.seLimit) + ", " + Shortest(kTrustedSeFactor) + " x its median)";
    }
  }
  if (rule.medianSe) line += "; se(d): median " + Figure(*rule.medianSe);
  if (survey == nullptr) return line;
  return line + SurveyText(*survey, pointsWritten, dOfPassed.size());
}

std::string SurveyText(const SurveySummary& survey, std::int64_t pointsWritten,
                       std::size_t passed) {
  std::string line;
  if (survey.parasnis) line += "; " + ParasnisSummaryText(survey.parasnis);
  if (survey.spacingM) {
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, *survey.spacingM,
                                            std::chars_format::fixed, 0);
    if (error == std::errc()) line += "; station spacing " + std::string(text, end) + " m";
  }
  // Doubling the count avoids a fraction: 999 passed of 2000 gives 1998 < 2000 and adds the hint,
  // while 1000 of 2000 is exactly half and does not.
  if (pointsWritten > 0 && 2 * static_cast<std::int64_t>(passed) < pointsWritten) {
    line += "; fewer than half of the points passed their minimum: tovrel-density-sweep shows "
            "how many pass and what d is at other radii";
  }
  return line;
}

std::string FieldSummary(const ResultField& field, double radiusM) {
  std::string text;
  if (field.trusted == 0) {
    text = "; no density field: no point passed its minimum, so no estimate of d is trusted";
  } else {
    // Estimates left out as lopsided are still counted in trusted, hence the subtraction: 13281
    // trusted with 2990 left out gives 10291 in use.
    text = "; density field within " + Metres(radiusM) +
           " m: " + std::to_string(field.withValue) + " of " +
           std::to_string(field.columns.size()) + " stations have a value, from " +
           std::to_string(field.trusted - field.lopsidedLeftOut) + " of " +
           std::to_string(field.trusted) + " trusted estimates";
    if (field.lopsidedLeftOut > 0) {
      text += " (" + std::to_string(field.lopsidedLeftOut) + " left out for a lopsided window)";
    }
  }
  // This stands outside the branches above, so a reference density is reported even when there is
  // no field.
  if (field.referenceDensity) {
    text += "; Bouguer reference density " + Figure(*field.referenceDensity) +
            (field.referenceGiven ? " (given)" : " (weighted median of the trusted d)");
  }
  return text;
}
