#include "base/usable_cpus.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

#if defined(__linux__)
// Narrowed to one processor, as taskset or a cpuset narrows a run, the count follows the mask;
// restored, it is the mask's again.
TEST(UsableCpuCount, FollowsTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  const int all = CPU_COUNT(&original);
  EXPECT_EQ(UsableCpuCount(), all);
  int first = 0;
  while (!CPU_ISSET(first, &original)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCpuCount(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(UsableCpuCount(), all);
  EXPECT_LE(all, static_cast<int>(std::thread::hardware_concurrency()));
}
#endif

}  // namespace
