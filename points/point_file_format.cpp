#include "points/point_file_format.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace {

// std::to_chars without a format gives the shortest text that converts back to the same value and
// never looks at the locale, so the decimal mark is always '.'.
void AppendNumber(std::string& text, double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::logic_error("a number does not fit its text");
  text.append(buffer, end);
}

}  // namespace

void AppendPointFileHeading(std::string& text) {
  text.append(kPointFileHeading);
  text.push_back('\n');
}

void AppendPointFileLine(std::string& text, const PointRecord& record) {
  AppendNumber(text, record.x);
  for (const double value : {record.y, record.point, record.nte, record.faa, record.pom}) {
    text.push_back(' ');
    AppendNumber(text, value);
  }
  text.push_back('\n');
}
