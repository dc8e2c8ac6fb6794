/*
 * Tests RunOnThreads from the caller's side: which shares run, on which thread, and which
 * exception comes back.
 */
#include "base/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunOnThreads, CallsEachShareOnceAndTheFirstOnTheCallingThread) {
  for (const int threads : {-1, 0, 1, 2, 7}) {
    SCOPED_TRACE(threads);
    // A count below 1 still means one share, so -1 and 0 expect a single call.
    const int shares = threads < 1 ? 1 : threads;
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(shares));
    std::thread::id firstOn;
    RunOnThreads(threads, [&](int t) {
      ++calls[static_cast<std::size_t>(t)];
      if (t == 0) firstOn = std::this_thread::get_id();
    });
    for (const std::atomic<int>& count : calls) EXPECT_EQ(count.load(), 1);
    EXPECT_EQ(firstOn, std::this_thread::get_id());
  }
}

TEST(RunOnThreads, WaitsForEveryShareThenThrowsTheFirstErrorByShare) {
  std::atomic<int> finished = 0;
  try {
    RunOnThreads(4, [&finished](int t) {
      // Counted before the throw, so failing shares count too and the total is 4.
      ++finished;
      // Shares 2 and 3 both throw; the lower number must win, whichever fails first.
      if (t >= 2) throw std::runtime_error("share " + std::to_string(t));
    });
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "share 2");
  }
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
