/*
 * Each call keeps its exception in a slot of its own, so the threads share no slot and need no
 * lock.
 */
#include "base/parallel_work.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

void RunOnThreads(int threads, const std::function<void(int)>& work) {
  if (threads < 1) threads = 1;
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  const auto call = [&](int t) {
    try {
      work(t);
    } catch (...) {
      errors[static_cast<std::size_t>(t)] = std::current_exception();
    }
  };
  {
    // Leaving this block joins the helpers, so the slots are complete when read below.
    std::vector<std::jthread> helpers;
    int t = 1;
    try {
      for (; t < threads; ++t) helpers.emplace_back(call, t);
    } catch (const std::system_error&) {
      // No thread to spare: the rest here, after this thread's own share.
    }
    call(0);
    for (; t < threads; ++t) call(t);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}
