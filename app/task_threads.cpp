#include "app/task_threads.h"

#include <QCoreApplication>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct KeptThread {
  std::jthread thread;
  std::shared_ptr<const std::atomic<bool>> done;
};

// Only the GUI thread keeps and joins; the mutex makes that a rule rather than an assumption.
std::mutex& KeptMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<KeptThread>& Kept() {
  static std::vector<KeptThread> kept;
  return kept;
}

}  // namespace

void KeepTaskThread(std::jthread thread, std::shared_ptr<const std::atomic<bool>> done) {
  if (!thread.joinable()) return;
  const std::lock_guard lock(KeptMutex());
  std::vector<KeptThread>& kept = Kept();
  // A thread that has set its flag has nothing left to do but return: joining it is at once.
  std::erase_if(kept, [](KeptThread& k) { return k.done == nullptr || k.done->load(); });
  kept.push_back({std::move(thread), std::move(done)});
}

void JoinTaskThreads() {
  std::vector<KeptThread> kept;
  {
    const std::lock_guard lock(KeptMutex());
    kept.swap(Kept());
  }
  for (KeptThread& k : kept) {
    if (k.thread.joinable()) k.thread.join();
  }
  // What they handed to this thread finds no one waiting for it and is dropped here.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents();
}
