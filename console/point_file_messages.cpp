/*
 * Turns a PointFileReport into messages for the user, and point numbers into text. The caller
 * decides where they are shown, as nothing is printed here.
 */
#include "console/point_file_messages.h"

#include <charconv>
#include <cstdint>

namespace {

std::string Lines(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

std::optional<std::string> UnusableLinesMessage(const PointFileReport& report) {
  if (report.unusableLines == 0) return std::nullopt;
  std::string text = Lines(report.unusableLines) + " of the point file " +
                     (report.unusableLines == 1 ? "was" : "were") + " not usable: ";
  for (std::size_t i = 0; i < report.firstUnusable.size(); ++i) {
    if (i != 0) text += "; ";
    text += "line " + std::to_string(report.firstUnusable[i].line) + ": " +
            report.firstUnusable[i].reason;
  }
  // The report may hold reasons for only the first of the lines: with 5 unusable and 3 kept, the
  // text ends in "; and 2 more".
  const auto shown = static_cast<std::int64_t>(report.firstUnusable.size());
  if (report.unusableLines > shown)
    text += "; and " + std::to_string(report.unusableLines - shown) + " more";
  return text;
}

std::string NoUsableLineMessage(const PointFileReport& report, const std::string& pointFile) {
  std::string text = "no usable point line in " + pointFile;
  // The hint appears only when the other separator would have helped, and names the option to set.
  if (report.usableUnderOtherSeparator > 0) {
    const std::string separator(1, report.otherSeparator);
    text += "; " + Lines(report.usableUnderOtherSeparator) + " would read with '" + separator +
            "' as the decimal separator (--decimal-separator " + separator + ")";
  }
  return text;
}

std::string PointNumberText(double point) {
  char text[32];
  // No precision is given, so to_chars picks the shortest text that reads back exactly, at most 24
  // characters for a double.
  const auto [end, error] = std::to_chars(text, text + sizeof text, point);
  return error == std::errc() ? std::string(text, end) : std::string();
}
