/*
 * Reads finite numbers from text and builds the option rows that take them. The list, the single
 * number and the range all go through ParseNumber, so they accept the same spellings. The rows
 * write to their targets only after the whole value has passed.
 */
#include "options/option_values.h"

#include <cmath>
#include <cstdio>

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  // from_chars ignores the locale, so '.' is the decimal point everywhere, and it skips no leading
  // blanks.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "5km" converts to 5 but stops at the 'k', so `stop` must have reached the end. "inf" and "nan"
  // do convert, hence the test for a finite value.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<double>> ParseNumberList(std::string_view text) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // At the last item `comma` is npos and the length is still larger than what remains, so substr
    // runs to the end. "1," fails on its empty second item.
    const std::optional<double> number = ParseNumber(text.substr(start, comma - start));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) return numbers;
    start = comma + 1;
  }
}

std::string NumberProblem(std::string_view name, std::string_view kind, std::string_view least,
                          std::string_view value) {
  std::string problem = std::string(name) + " takes " + std::string(kind);
  if (!least.empty()) problem += " of at least " + std::string(least);
  return problem + ", not '" + std::string(value) + "'";
}

Option NumberOption(std::string name, std::string argument, std::string help, double& target,
                    double least) {
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  option.apply = [name, &target, least](std::string_view value) -> std::string {
    const std::optional<double> number = ParseNumber(value);
    if (!number || *number < least) {
      std::string leastText;
      // lowest() stands for no bound, and the message then leaves out "of at least".
      if (least != std::numeric_limits<double>::lowest()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", least);
        leastText = text;
      }
      return NumberProblem(name, "a number", leastText, value);
    }
    target = *number;
    return {};
  };
  return option;
}

Option NumberRangeOption(std::string name, std::string help, double& low, double& high) {
  Option option{name, {}, "LO,HI", std::move(help), nullptr};
  option.apply = [name, &low, &high](std::string_view value) -> std::string {
    const std::size_t comma = value.find(',');
    const std::optional<double> first =
        comma == std::string_view::npos ? std::nullopt : ParseNumber(value.substr(0, comma));
    // Stays empty when the comma or the first number is missing, so testing `second` covers all
    // three failures. "1,2,3" fails because "2,3" is no number, and "5,5" because LO must be below
    // HI.
    const std::optional<double> second =
        first ? ParseNumber(value.substr(comma + 1)) : std::nullopt;
    if (!second || !(*first < *second)) {
      return name + " takes LO,HI, two numbers with '.' as the decimal point and LO below HI, " +
             "not '" + std::string(value) + "'";
    }
    low = *first;
    high = *second;
    return {};
  };
  return option;
}
