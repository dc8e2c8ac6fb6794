#pragma once

// The arithmetic that every part of DiskRingEstimate shares (density/disk_ring_estimate.h): the
// checks of the floating-point model its proofs assume, the store of an extended value as a
// double and the arithmetic errors it raises. Included by the estimate's own files only.

#include <cfloat>
#include <cmath>
#include <limits>

#include "density/floating_point_error.h"

// Add's double paths give ReferenceAdd's results bit for bit only under the arithmetic that their
// proofs assume; a build that breaks an assumption stops here rather than write other digits.
#if defined(__FAST_MATH__)
#error "Add's bit-identity with ReferenceAdd needs IEEE arithmetic: build without -ffast-math"
#endif
// A store of an extended value beyond the range of a double gives an infinity, never a trap:
// the estimate's overflow tests rely on it.
static_assert(std::numeric_limits<double>::is_iec559);
// The extended type is x87's: a 64-bit mantissa. The bounds of the sums' double rounding (the
// midpoints on the 64-bit grid) and of the squared distance (2^-64 per rounding) are its own.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the extended arithmetic of the estimate is long double with a 64-bit mantissa");
// Every double operation rounds once, to nearest: no excess precision (x87 code without SSE2
// would round twice), no other rounding direction by default.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round each operation to double");
static_assert(std::numeric_limits<double>::round_style == std::round_to_nearest);

namespace disk_ring {

// Rounds an extended intermediate to the double it is stored as.
inline double Store(long double value) { return static_cast<double>(value); }

[[noreturn]] inline void ThrowOverflow() { throw FloatingPointError(kOverflowMessage); }

// A quotient stored as a double, with the arithmetic errors a trapping floating-point unit would
// raise: 0/0 is invalid, any other x/0 a division by zero, a result beyond a double an overflow.
// An underflowing quotient is no error; it becomes zero or a subnormal.
inline double StoredQuotient(long double numerator, long double denominator) {
  if (denominator == 0) {
    throw FloatingPointError(numerator == 0 ? kInvalidOperationMessage : kDivisionByZeroMessage);
  }
  const double quotient = Store(numerator / denominator);
  if (std::isinf(quotient)) ThrowOverflow();
  return quotient;
}

// The distance of a squared distance, as Add stores it.
inline double StoredDistance(double squaredDistance) {
  return Store(std::sqrt(static_cast<long double>(squaredDistance)));
}

}  // namespace disk_ring
