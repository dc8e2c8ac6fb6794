// The point file's reading: the line reader over a file of the input's bytes, and the line parser
// on each of its lines under a chosen separator and chosen columns. The parser's single pass must
// agree with the plain way of the same rules: normalise, split, convert the chosen fields.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "points/parse_locale_number.h"
#include "points/point_line.h"
#include "points/point_line_reader.h"

namespace {

void CheckNormalized(std::string_view normalized, char separator) {
  if (normalized.empty()) return;
  FUZZ_CHECK(static_cast<unsigned char>(normalized.front()) > 0x20);
  FUZZ_CHECK(static_cast<unsigned char>(normalized.back()) > 0x20);
  FUZZ_CHECK(normalized.find("  ") == std::string_view::npos);
  FUZZ_CHECK(normalized.find_first_of(";\t") == std::string_view::npos);
  if (separator != ',') FUZZ_CHECK(normalized.find(',') == std::string_view::npos);
}

// The line's rules step by step, as a reference for ParsePointLine.
bool ParseStepByStep(std::string_view line, char separator, const Columns& columns,
                     PointRecord& record) {
  const std::vector<std::string> fields = SplitPointFields(NormalizePointLine(line, separator));
  if (fields.size() < 6) return false;
  double* const targets[] = {&record.x,   &record.y,   &record.point,
                             &record.nte, &record.faa, &record.pom};
  for (std::size_t quantity = 0; quantity < columns.size(); ++quantity) {
    const int column = columns[quantity];
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) return false;
    const std::optional<double> value =
        ParseLocaleNumber(fields[static_cast<std::size_t>(column)], separator);
    if (!value) return false;
    *targets[quantity] = *value;
  }
  return true;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void CheckLine(std::string_view line, char separator, const Columns& columns) {
  const std::string normalized = NormalizePointLine(line, separator);
  CheckNormalized(normalized, separator);
  FUZZ_CHECK(NormalizePointLine(normalized, separator) == normalized);

  PointRecord parsed;
  PointRecord reference;
  const bool usable = ParsePointLine(line, separator, columns, parsed);
  FUZZ_CHECK(usable == ParseStepByStep(line, separator, columns, reference));
  if (usable) {
    FUZZ_CHECK(SameBits(parsed.x, reference.x) && SameBits(parsed.y, reference.y) &&
               SameBits(parsed.point, reference.point) && SameBits(parsed.nte, reference.nte) &&
               SameBits(parsed.faa, reference.faa) && SameBits(parsed.pom, reference.pom));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = Separator(input.Byte());
  Columns columns{};
  for (int& column : columns) column = input.Byte() % 30 - 1;  // -1 (none) to 28

  const MemoryFile file(input.Rest());
  PointLineReader reader;
  reader.Open(file.Path());
  try {
    while (!reader.EndOfStream()) {
      const std::string line = reader.ReadLine();
      FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
      CheckLine(line, separator, columns);
    }
  } catch (const PointFileDecodingError&) {
    // Not UTF-8: the reader must go on refusing.
    bool refused = false;
    try {
      reader.EndOfStream();
    } catch (const PointFileDecodingError&) {
      refused = true;
    }
    FUZZ_CHECK(refused);
  }
  reader.Close();
  // The parser takes any bytes, also those the reader would refuse.
  CheckLine(input.Rest(), separator, columns);
  return 0;
}
