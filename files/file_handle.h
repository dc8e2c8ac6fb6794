#pragma once

#include <cstdio>
#include <utility>

// The single owners of the C library's and the system's file handles. Each closes its handle when
// it goes, without checking (a destructor never throws); a writer that must know whether its bytes
// arrived calls Close() and looks at the result.

// An open FILE*, or none.
class FileHandle {
 public:
  FileHandle() noexcept = default;
  explicit FileHandle(std::FILE* file) noexcept : file_(file) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
  }
  ~FileHandle() { Reset(); }

  std::FILE* Get() const noexcept { return file_; }
  explicit operator bool() const noexcept { return file_ != nullptr; }
  // Hands the stream over to the caller, who then owns it.
  std::FILE* Release() noexcept { return std::exchange(file_, nullptr); }
  // Closes the stream: 0, or EOF with errno set (the stream is closed all the same). 0 when there
  // is none.
  int Close() noexcept {
    if (file_ == nullptr) return 0;
    return std::fclose(std::exchange(file_, nullptr));
  }

 private:
  void Reset() noexcept {
    if (file_ != nullptr) std::fclose(std::exchange(file_, nullptr));
  }

  std::FILE* file_ = nullptr;
};

// An open file descriptor, or -1.
class Descriptor {
 public:
  Descriptor() noexcept = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();

  int Get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor: 0, or -1 with errno set. 0 when there is none.
  int Close() noexcept;

 private:
  int fd_ = -1;
};
