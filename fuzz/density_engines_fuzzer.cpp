// The two engines of the density run on the same point file, radii, minimum, separator and stop:
// the point index with its workers and the per-line select of the point table must leave the same
// result file, byte for byte, and the same calls of the host, or end with the same error. The
// select runs over a table loaded in file order, the index over one loaded in key order; every
// other input both skip undefined points (--undefined skip) or both stop at them.
//
// The input: a first line whose first character is the decimal separator ('.' when empty) and
// whose second, a digit, brings Stop with that round of message processing; then the inner radius,
// the outer radius and the minimum count as typed, a line each; the rest is the point file.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "density/density_run.h"
#include "fuzz/fuzz_support.h"
#include "store/sqlite_db.h"
#include "tests/density/recording_host.h"

namespace {

struct Outcome {
  std::vector<std::string> calls;
  std::string bytes;
  std::string error;  // empty when the run ended normally
};

// A folder of this process for the point and result files, removed at exit.
const std::string& Folder() {
  // Never destroyed, so that it outlives the remover below.
  static const std::string* const folder = [] {
    char name[] = "/tmp/tovrel_fuzz_XXXXXX";
    FUZZ_CHECK(::mkdtemp(name) != nullptr);
    return new std::string(name);
  }();
  return *folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  FUZZ_CHECK(std::fclose(file) == 0);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

Outcome Run(const RecordingHost& settings, const RunOptions& options) {
  RecordingHost host = settings;
  std::remove(host.fields[Field::ResultFile].c_str());
  SqliteDb db;
  Outcome outcome;
  try {
    RunDensity(host, db, options);
  } catch (const std::exception& error) {
    outcome.error = error.what();
    FUZZ_CHECK(!outcome.error.empty());
  }
  FUZZ_CHECK(!db.IsOpen());
  outcome.calls = host.calls;
  outcome.bytes = ReadFile(host.fields[Field::ResultFile]);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  RecordingHost settings;
  const std::string_view first = input.Line();
  settings.separator = first.empty() ? '.' : first[0];
  if (first.size() > 1 && first[1] >= '1' && first[1] <= '9') {
    settings.stopWithProcessingRound = first[1] - '0';
  }
  settings.fields[Field::InnerRadius] = std::string(input.Line());
  settings.fields[Field::OuterRadius] = std::string(input.Line());
  settings.fields[Field::MinCount] = std::string(input.Line());
  settings.fields[Field::PointFile] = Folder() + "/points.txt";
  settings.fields[Field::ResultFile] = Folder() + "/points_tovrel.dat";
  WriteFile(settings.fields[Field::PointFile], input.Rest());

  // The reference is the per-line select over a table loaded in file order; the index engine loads
  // in key order. Both skip undefined points or both stop at them.
  RunOptions sqlite;
  sqlite.engine = DensityEngine::kSqlite;
  sqlite.workers = 1;
  sqlite.loadOrder = LoadOrder::kFile;
  sqlite.skipUndefined = size % 2 == 0;
  const Outcome reference = Run(settings, sqlite);
  RunOptions index;
  index.engine = DensityEngine::kIndex;
  index.workers = 1 + static_cast<int>(size % 3);
  index.loadOrder = LoadOrder::kKey;
  index.skipUndefined = sqlite.skipUndefined;
  const Outcome indexed = Run(settings, index);
  FUZZ_CHECK(indexed.error == reference.error);
  FUZZ_CHECK(indexed.calls == reference.calls);
  FUZZ_CHECK(indexed.bytes == reference.bytes);
  return 0;
}

// Leaves no folder behind when the fuzzer ends normally.
namespace {
struct FolderRemover {
  ~FolderRemover() {
    const std::string& folder = Folder();
    std::remove((folder + "/points.txt").c_str());
    std::remove((folder + "/points_tovrel.dat").c_str());
    ::rmdir(folder.c_str());
  }
} folderRemover;
}  // namespace
