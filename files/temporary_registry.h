#pragma once

#include <string>

// The temporary files that live while an output is written (files/replace_file.h, GDAL's part
// files and their journals). Their owners remove them on every ordinary way out; the registry
// covers the others: a second Ctrl+C, which ends the program from its signal handler
// (files/interrupt.h), and an exit() that skips the owners' destructors. Slots are fixed, so that
// the removal needs no allocation and no lock.

// A path registered while the object lives. A path too long for a slot, or one past the last
// slot, goes unregistered: its owner still removes it.
class RegisteredTemporary {
 public:
  explicit RegisteredTemporary(const std::string& path) noexcept;
  RegisteredTemporary(const RegisteredTemporary&) = delete;
  RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;
  ~RegisteredTemporary();

 private:
  int slot_;  // -1 when unregistered
};

// Unlinks every registered path. Async-signal-safe: only reads the slots and calls unlink().
void RemoveRegisteredTemporaries() noexcept;

// How many paths are registered now (for the tests).
int RegisteredTemporaryCount() noexcept;
