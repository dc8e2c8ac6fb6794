#pragma once

#include <string>

// Writing a GIS output as a whole or not at all: GDAL writes into a hidden file beside the output
// (".<name>.part<extension>"), which replaces the output only once it is complete. A failure
// leaves no partial file and the output as it was.

// Throws GisError "Error by opening file <path>: <cause>" when a file cannot be created beside
// `path` (a missing folder, no permission); creates nothing. Run before the density run, so that a
// bad output name costs no run and leaves the result file untouched.
void CheckGisOutput(const std::string& path);

// The hidden file that GDAL writes for `path`.
std::string GisPartPath(const std::string& path);

// Moves the finished part file onto `path`, and GDAL's sidecar of the part file
// ("<part>.aux.xml") onto "<path>.aux.xml"; without one, removes an old "<path>.aux.xml". Throws
// GisError "Error by writing file <path>: <cause>", the part file removed.
void FinishGisOutput(const std::string& path);

// Removes the part file of `path`, if any, and anything GDAL put beside it.
void DiscardGisOutput(const std::string& path) noexcept;

// Routes GDAL's errors into a text instead of standard error while it lives; LastProblem() is the
// last error GDAL reported ("unknown cause" when none). One at a time, on one thread.
class GdalProblems {
 public:
  GdalProblems();
  GdalProblems(const GdalProblems&) = delete;
  GdalProblems& operator=(const GdalProblems&) = delete;
  ~GdalProblems();
  std::string LastProblem() const;
};
