#pragma once

#include <memory>
#include <string>

#include "files/replace_file.h"

// Writing a GIS output as a whole or not at all: GDAL writes into the output's hidden temporary
// beside it (files/replace_file.h: ".<name>.part<extension>"), which replaces the output only once
// it is complete and written out. A failure leaves no partial file and the output as it was.

// Throws GisError "Error by opening file <path>: <cause>" when the output is refused or no file can
// be created beside `path` (a missing folder, no permission, a write-protected output); creates
// nothing. Run before the density run, so that a bad output name costs no run and leaves the
// result file untouched.
void CheckGisOutput(const std::string& path);

// The hidden file that GDAL writes for `path`.
std::string GisPartPath(const std::string& path);

// The temporary of `path` with the files GDAL may leave beside its part file (a journal, the
// auxiliary XML), all removed unless it is committed. Throws FileError as TemporaryOutput.
std::unique_ptr<TemporaryOutput> GisTemporary(const std::string& path);

// Gives the finished temporary of a GIS output its name (TemporaryOutput::Commit), and with it
// GDAL's sidecar of the temporary ("<temporary>.aux.xml", which GDAL reads with the output and
// before it) the name "<path>.aux.xml"; without one, an old "<path>.aux.xml" goes, as it describes
// another file. Throws FileError; the temporary and its sidecar are removed then.
void CommitGisOutput(TemporaryOutput& output);

// Removes the part file of `path`, if any, and anything GDAL put beside it.
void DiscardGisOutput(const std::string& path) noexcept;

// The cause of GDAL's failure to write beside `path`: GDAL's last error, or "no space left on the
// device" when the folder's file system is full (SQLite then reports a missing table or a disk
// I/O error rather than the full disk).
std::string GdalWriteCause(const std::string& path, const std::string& gdalProblem);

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

// The way a write of `path` fails: a GisError "Error by writing file <path>: <cause>", the cause
// as GdalWriteCause gives it. Keeps references: the path and the problems outlive it.
class GisWriteFailure {
 public:
  GisWriteFailure(const std::string& path, const GdalProblems& problems)
      : path_(path), problems_(problems) {}

  [[noreturn]] void operator()(const std::string& cause) const;
  // GDAL's own last problem as the cause.
  [[noreturn]] void Gdal() const { (*this)(problems_.LastProblem()); }

 private:
  const std::string& path_;
  const GdalProblems& problems_;
};
