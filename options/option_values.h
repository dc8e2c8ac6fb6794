#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "options/option_table.h"

// Checked numbers for the rows of an option table. A value is a number only when the whole text
// is written as one: no blanks, no sign '+', no hexadecimal, no "inf" or "nan", '.' as the
// decimal point.

// The whole number `text`, in the range of Integer; nothing for any other text.
template <typename Integer>
std::optional<Integer> ParseWholeNumber(std::string_view text) {
  Integer value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The finite number `text` ("2.2", "-5", "1e6"); nothing for any other text.
std::optional<double> ParseNumber(std::string_view text);

// Comma-separated numbers ("1000,5000"), at least one; nothing when an item is no number.
std::optional<std::vector<double>> ParseNumberList(std::string_view text);

// "--rows takes a whole number of at least 1, not 'x'" and its kin, for the rows below.
std::string NumberProblem(std::string_view name, std::string_view kind, std::string_view least,
                          std::string_view value);

// A row for a value option taking a whole number of at least `least`.
template <typename Integer>
Option WholeNumberOption(std::string name, std::string argument, std::string help, Integer& target,
                         Integer least = std::numeric_limits<Integer>::min()) {
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  option.apply = [name, &target, least](std::string_view value) -> std::string {
    const std::optional<Integer> number = ParseWholeNumber<Integer>(value);
    if (!number || *number < least) {
      const bool bounded = least != std::numeric_limits<Integer>::min();
      return NumberProblem(name, "a whole number", bounded ? std::to_string(least) : "", value);
    }
    target = *number;
    return {};
  };
  return option;
}

// A row for a value option taking a finite number of at least `least`.
Option NumberOption(std::string name, std::string argument, std::string help, double& target,
                    double least = std::numeric_limits<double>::lowest());

// A row for a value option taking "LO,HI", two finite numbers with LO below HI, into `low` and
// `high`, which stay as they were when the value is refused.
Option NumberRangeOption(std::string name, std::string help, double& low, double& high);
