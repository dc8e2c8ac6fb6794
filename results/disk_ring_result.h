#pragma once

#include <cstdint>
#include <optional>

// The estimate of one point: p_ for the means of the disk, P_ for those of the ring,
// the quotient d and the row counts n (disk) and N (ring); after them whether the point passed
// its minimum and the standard error of d (see DiskRingEstimate).
struct DiskRingResult {
  double p_nte = 0;
  double p_faa = 0;
  double p_pom = 0;
  double P_nte = 0;
  double P_faa = 0;
  double P_pom = 0;
  double d = 0;
  std::int32_t n = 0;
  std::int32_t N = 0;
  bool passed = false;  // n and N both reached the minimum count
  // The standard error of d; absent (never zero) when the point did not pass, when n or N is below
  // 2, when it is not finite, or where it would be rounding (see DiskRingEstimate).
  std::optional<double> se_d = std::nullopt;
  // The estimate raised an arithmetic error and the run, told to skip such points, went on: the
  // seven doubles are 0 and n and N the counts of the zones, as for a point below its minimum.
  bool undefined = false;
};
