#pragma once

#include <cstdint>
#include <string>

#include "points/point_record.h"

// The settings of one run, taken from the window (or the command line) when the run starts.
struct RunSettings {
  std::string pointFilePath;   // as typed, not trimmed
  std::string resultFilePath;  // as typed
  double innerRadiusM = 0;
  double outerRadiusM = 0;
  Columns columns{};  // x, y, point, nte, faa, pom; -1 where none is chosen
  std::int32_t minCount = 0;
  char decimalSeparator = '.';  // of the user's locale, taken once when the run starts
  // A point whose estimate raises an arithmetic error is written as undefined and the run goes
  // on, instead of ending there. The window never sets it.
  bool skipUndefined = false;
};
