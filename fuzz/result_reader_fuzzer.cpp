// The reader of result files and of the companion's CSV. The quartiles of what it accepts are
// finite and ordered. Whatever it accepts, written again as CSV and read back, must give the same
// records: every number read is finite and survives the
// CSV's shortest texts, and a point that did not pass keeps only its own values and counts.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "results/csv_export.h"
#include "results/result_file.h"
#include "results/result_file_reader.h"
#include "results/result_statistics.h"

namespace {

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The estimate as the reader hands it out after a CSV round trip: the means and d of a point that
// did not pass are no values there and read as zeros.
DiskRingResult Estimate(const ResultRecord& record) {
  DiskRingResult result = record.result;
  result.passed = record.passed;
  result.se_d = record.se_d;
  if (!record.passed) {
    result.p_nte = result.p_faa = result.p_pom = 0;
    result.P_nte = result.P_faa = result.P_pom = 0;
    result.d = 0;
  }
  return result;
}

void CheckSame(const ResultRecord& original, const ResultRecord& again) {
  const PointRecord& a = original.point;
  const PointRecord& b = again.point;
  FUZZ_CHECK(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.point, b.point) &&
             SameBits(a.nte, b.nte) && SameBits(a.faa, b.faa) && SameBits(a.pom, b.pom));
  const DiskRingResult r = Estimate(original);
  const DiskRingResult s = again.result;
  FUZZ_CHECK(SameBits(r.p_nte, s.p_nte) && SameBits(r.p_faa, s.p_faa) &&
             SameBits(r.p_pom, s.p_pom) && SameBits(r.P_nte, s.P_nte) &&
             SameBits(r.P_faa, s.P_faa) && SameBits(r.P_pom, s.P_pom) && SameBits(r.d, s.d));
  FUZZ_CHECK(r.n == s.n && r.N == s.N);
  FUZZ_CHECK(original.passed == again.passed);
  FUZZ_CHECK(original.se_d.has_value() == again.se_d.has_value());
  if (original.se_d) FUZZ_CHECK(SameBits(*original.se_d, *again.se_d));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ResultTable table;
  try {
    table = ReadResultText(text, "fuzz.dat");
  } catch (const ResultFileReadError& error) {
    FUZZ_CHECK(std::string(error.what()).rfind("fuzz.dat, line ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(table.records.size() <=
             static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  if (!table.hasSe) {
    for (const ResultRecord& record : table.records) FUZZ_CHECK(!record.se_d);
  }
  // The figures of d that the summary and the picture show: finite and in order, whatever the
  // values (±DBL_MAX among them).
  std::vector<double> dOfPassed;
  for (const ResultRecord& record : table.records) {
    if (record.passed) dOfPassed.push_back(record.result.d);
  }
  if (const std::optional<Quartiles> quartiles = ComputeQuartiles(dOfPassed)) {
    FUZZ_CHECK(std::isfinite(quartiles->lower) && std::isfinite(quartiles->upper));
    FUZZ_CHECK(quartiles->lower <= quartiles->median && quartiles->median <= quartiles->upper);
  }

  const MemoryFile csv("");
  std::optional<ResultFile> file = OpenResultFile(csv.Path());
  FUZZ_CHECK(file.has_value());
  WriteCsvHeader(*file);
  for (const ResultRecord& record : table.records) {
    WriteCsvRow(*file, record.point, Estimate(record));
  }
  CloseResultFile(*file);
  const ResultTable again = ReadResultFile(csv.Path());
  FUZZ_CHECK(again.hasSe && !again.truncated);
  FUZZ_CHECK(again.records.size() == table.records.size());
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    CheckSame(table.records[i], again.records[i]);
  }
  return 0;
}
