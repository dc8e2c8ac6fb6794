#include "base/usable_cpus.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int UsableCpuCount() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // A machine of more processors than a cpu_set_t holds fails here and counts its hardware.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}
