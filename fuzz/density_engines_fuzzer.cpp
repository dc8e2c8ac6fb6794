// The two engines of the density run on the same point file, radii, minimum, separator and stop:
// the point index with its workers and the per-line select of the point table must leave the same
// result file, byte for byte, and the same calls of the host, or end with the same error. The
// select runs over a table loaded in file order, the index over one loaded in key order; every
// other input both skip undefined points (--undefined skip) or both stop at them.
//
// Besides, whatever the point-file parser accepts either runs or ends with a message that names
// the line: an error of a point's estimate carries the number of a line that the parser takes as
// that very record; no other error arises from the lines once they are read, but the read-back of
// a value under a separator other than '.' and ',' (which the companion refuses).
//
// The input: a first line whose first character is the decimal separator ('.' when empty) and
// whose second, a digit, brings Stop with that round of message processing; then the inner radius,
// the outer radius and the minimum count as typed, a line each; the rest is the point file.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "density/density_run.h"
#include "density/floating_point_error.h"
#include "fuzz/fuzz_support.h"
#include "points/conversion_error.h"
#include "points/point_line.h"
#include "points/point_line_reader.h"
#include "store/sqlite_db.h"
#include "tests/density/recording_host.h"

namespace {

struct Outcome {
  std::vector<std::string> calls;
  std::string bytes;
  std::string error;  // empty when the run ended normally
  enum class Kind {
    kNone,
    kEstimate,            // PointEstimateError: the line's number and record below
    kUnnamedArithmetic,   // a FloatingPointError without its line
    kConversion,          // ConversionError
    kPointFile,           // the point file could not be opened, decoded or read
    kOther
  } kind = Kind::kNone;
  std::int64_t lineNumber = 0;
  PointRecord record;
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
  } catch (const PointEstimateError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kEstimate;
    outcome.lineNumber = error.LineNumber();
    outcome.record = error.Record();
  } catch (const FloatingPointError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kUnnamedArithmetic;
  } catch (const ConversionError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kConversion;
  } catch (const PointFileOpenError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kPointFile;
  } catch (const PointFileDecodingError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kPointFile;
  } catch (const PointFileReadError& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kPointFile;
  } catch (const std::exception& error) {
    outcome.error = error.what();
    outcome.kind = Outcome::Kind::kOther;
  }
  FUZZ_CHECK(outcome.error.empty() == (outcome.kind == Outcome::Kind::kNone));
  FUZZ_CHECK(!db.IsOpen());
  outcome.calls = host.calls;
  outcome.bytes = ReadFile(host.fields[Field::ResultFile]);
  return outcome;
}

// Whether line `lineNumber` of the point file (counted from 1) is one that the parser takes, as
// exactly `record`.
bool LineParsesTo(const RecordingHost& settings, std::int64_t lineNumber,
                  const PointRecord& record) {
  PointLineReader reader;
  reader.Open(settings.fields.at(Field::PointFile));
  for (std::int64_t number = 1; !reader.EndOfStream(); ++number) {
    const std::string line = reader.ReadLine();
    if (number < lineNumber) continue;
    PointRecord parsed;
    return ParsePointLine(line, settings.separator, settings.columns, parsed) &&
           std::memcmp(&parsed, &record, sizeof record) == 0;
  }
  return false;
}

// Whether the quoted text of a conversion's error is a number too large for a double.
bool IsBeyondTheLargestDouble(const std::string& error) {
  const std::size_t open = error.find('\'');
  const std::size_t close = error.find('\'', open + 1);
  if (open == std::string::npos || close == std::string::npos) return false;
  const std::string text = error.substr(open + 1, close - open - 1);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isinf(value);
}

bool Called(const Outcome& outcome, std::string_view prefix) {
  return std::any_of(outcome.calls.begin(), outcome.calls.end(),
                     [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// The run either ended normally or with an error of its settings, of the point file's bytes, or of
// a point's estimate that names the point's line.
void CheckErrorNamesItsLine(const RecordingHost& settings, const Outcome& outcome) {
  using Kind = Outcome::Kind;
  FUZZ_CHECK(outcome.kind != Kind::kUnnamedArithmetic);
  if (outcome.kind == Kind::kEstimate) {
    FUZZ_CHECK(LineParsesTo(settings, outcome.lineNumber, outcome.record));
    return;
  }
  // The settings are taken before the buttons go busy; a radius or minimum that does not convert.
  if (outcome.kind == Kind::kNone || !Called(outcome, "Disable Calc")) return;
  // Values read back as text with '.' that a separator other than '.' and ',' cannot take.
  if (outcome.kind == Kind::kConversion && settings.separator != '.' &&
      settings.separator != ',') {
    return;
  }
  // A value within the last rounding to 15 digits of the largest double comes back from the
  // point table as a text beyond it ('1.79769313486232e+308'), which no separator converts.
  if (outcome.kind == Kind::kConversion && IsBeyondTheLargestDouble(outcome.error)) return;
  // Until pass 2 begins its lines (the progress bar's maximum), only the point file's own faults;
  // after that, none but the estimates' above.
  FUZZ_CHECK(outcome.kind == Kind::kPointFile && !Called(outcome, "Max "));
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
  CheckErrorNamesItsLine(settings, reference);
  CheckErrorNamesItsLine(settings, indexed);
  FUZZ_CHECK(indexed.error == reference.error);
  FUZZ_CHECK(indexed.lineNumber == reference.lineNumber);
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
