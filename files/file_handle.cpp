/*
 * Moves and closes descriptors, leaving -1 behind so that none is closed twice.
 */
#include "files/file_handle.h"

#include <unistd.h>

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Self-assignment would otherwise close the descriptor.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() { Close(); }

int Descriptor::Close() noexcept {
  if (fd_ < 0) return 0;
  return ::close(std::exchange(fd_, -1));
}
