#include "base/run_memory.h"

// Any header of the C library says whether it is GNU's.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void GrowHeapsInLargeSteps() noexcept {
#if defined(__GLIBC__)
  constexpr int kTopPad = 16 << 20;
  mallopt(M_TOP_PAD, kTopPad);
#endif
}
