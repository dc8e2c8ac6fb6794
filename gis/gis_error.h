#pragma once

#include <stdexcept>

// A GIS output that could not be made: an output that cannot be written, GDAL's refusal, a table
// that is not the companion's CSV. what() names the file and the cause. A run error (exit 1).
class GisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A GIS option whose value cannot work (a grid spacing that is not positive, a grid too large);
// what() names the option and the value. Bad usage (exit 2).
class GisUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A GIS output whose writing was ended by a stop request (Ctrl+C) before it was complete; nothing
// of it is left.
class GisStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Polled while an output is written; true ends the writing with GisStopped. Null for none. A plain
// function, so that it crosses into the GIS module (gis/gis_module.h).
using GisStop = bool (*)();
