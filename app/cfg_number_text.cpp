#include "app/cfg_number_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string RenderCfgNumber(double value, char decimalSeparator) {
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-INF" : "INF";
  }
  if (value == 0) {
    return "0";
  }

  // "%.14e" rounds correctly to 15 significant digits: d.dddddddddddddde[+-]x. Only the digits
  // and the exponent are taken from it, so the C library's own decimal mark does not matter.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string digits;
  const char* p = buffer;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      digits += *p;
    }
  }
  // The exponent for 0.d1d2... x 10^exponent.
  const int exponent = std::atoi(p + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }
  const int digitCount = static_cast<int>(digits.size());

  std::string text = value < 0 ? "-" : "";
  if (exponent >= -3 && exponent <= 15) {
    if (exponent >= 1) {
      if (digitCount <= exponent) {
        text += digits;
        text.append(exponent - digitCount, '0');
      } else {
        text.append(digits, 0, exponent);
        text += decimalSeparator;
        text.append(digits, exponent);
      }
    } else {
      text += '0';
      text += decimalSeparator;
      text.append(-exponent, '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (digitCount > 1) {
      text += decimalSeparator;
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent - 1);
  }
  return text;
}
