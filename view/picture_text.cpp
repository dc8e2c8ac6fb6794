/*
 * Builds the picture's plain texts; FixedText formats the figures, and PointDescription joins them
 * into lines.
 */
#include "view/picture_text.h"

#include <charconv>

std::string FixedText(double value, int decimals) {
  // The largest double has 309 digits before the point, so with sign and point about 89 decimals
  // still fit; beyond that to_chars reports an error.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "?";
  return std::string(text, end);
}

std::string PointDescription(const ResultRecord& record, bool withSe) {
  std::string text = "point " + FixedText(record.point.point, 0) + "\nx " +
                     FixedText(record.point.x, 3) + "\ny " + FixedText(record.point.y, 3) + "\n";
  text += record.passed ? "d " + FixedText(record.result.d, 3) : "d - (below the minimum)";
  text += "\nn " + std::to_string(record.result.n) + ", N " + std::to_string(record.result.N);
  if (withSe) text += "\nse(d) " + (record.se_d ? FixedText(*record.se_d, 3) : std::string("-"));
  return text;
}
