#include "files/temporary_registry.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

// A slot is free (0), being filled or emptied by its owner (1), or holds a path to remove (2).
// The signal handler reads only slots in state 2, whose path is complete.
struct Slot {
  std::atomic<int> state{0};
  char path[kPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlots];

extern "C" void RemoveAtExit() { RemoveRegisteredTemporaries(); }

}  // namespace

RegisteredTemporary::RegisteredTemporary(const std::string& path) noexcept : slot_(-1) {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(RemoveAtExit); });
  if (path.empty() || path.size() >= kPathBytes) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2);
    slot_ = i;
    return;
  }
}

RegisteredTemporary::~RegisteredTemporary() {
  if (slot_ >= 0) slots[slot_].state.store(0);
}

void RemoveRegisteredTemporaries() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

int RegisteredTemporaryCount() noexcept {
  int count = 0;
  for (const Slot& slot : slots) count += slot.state.load() == 2 ? 1 : 0;
  return count;
}
