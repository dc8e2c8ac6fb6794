#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "files/file_error.h"

namespace {

// Why an existing `path` may not be replaced; 0 when it may, or when there is none.
int RefusalOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return ::access(path.c_str(), W_OK) != 0 ? errno : 0;
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  if (::access(path.c_str(), W_OK) != 0) return errno;
  return 0;
}

// The folder that holds `path`, for its fsync.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Creates (or empties) the temporary: readable as any file the user makes, or with the mode of the
// existing output. -1 with errno set when it cannot be made.
int CreateTemporary(const std::string& temporary, const std::string& path) {
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 || !exists) return fd;
  // A file replaced by root for its owner stays its owner's; where that is not allowed, it
  // becomes the writer's, as a new file would.
  if (::geteuid() == 0) {
    const int owned = ::fchown(fd, status.st_uid, status.st_gid);
    static_cast<void>(owned);
  }
  ::fchmod(fd, status.st_mode & 07777);
  return fd;
}

// fsync of the folder, so that the rename itself is on the disk. A file system that cannot fsync a
// folder (EINVAL) has nothing to write out.
int SyncFolder(const std::string& path) {
  const Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return errno;
  if (::fsync(folder.Get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

// An existing output that is not a regular file (/dev/null, a terminal, a pipe) is written in
// place: there is nothing to replace, and a rename would replace the device itself.
bool WrittenInPlace(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace

std::string TemporaryPathFor(const std::string& path) {
  const std::filesystem::path output(path);
  std::filesystem::path part = output.parent_path();
  part /= "." + output.stem().string() + ".part" + output.extension().string();
  return part.string();
}

std::string ReplacedPath(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

void CheckReplaceable(const std::string& path) {
  if (const int refusal = RefusalOf(path)) throw OpenFailure(path, refusal);
  if (WrittenInPlace(path)) return;
  const std::string temporary = TemporaryPathFor(ReplacedPath(path));
  const RegisteredTemporary registered(temporary);
  const Descriptor fd(CreateTemporary(temporary, path));
  if (!fd) throw OpenFailure(path, errno);
  ::unlink(temporary.c_str());
}

void CommitTemporary(const std::string& temporary, const std::string& path) {
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    throw WriteFailure(path, error);
  };
  {
    const Descriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) fail(errno);
    if (::fsync(fd.Get()) != 0) fail(errno);
  }
  if (const int refusal = RefusalOf(path)) fail(refusal);
  if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);
  if (const int error = SyncFolder(path)) throw WriteFailure(path, error);
}

TemporaryOutput::TemporaryOutput(std::string path)
    : path_(std::move(path)),
      target_(ReplacedPath(path_)),
      temporary_(TemporaryPathFor(target_)),
      inPlace_(WrittenInPlace(path_)) {
  if (const int refusal = RefusalOf(path_)) throw OpenFailure(path_, refusal);
  if (inPlace_) {
    temporary_ = path_;
    return;
  }
  registered_.push_back(std::make_unique<RegisteredTemporary>(temporary_));
}

TemporaryOutput::~TemporaryOutput() { Discard(); }

std::FILE* TemporaryOutput::OpenStream() {
  if (inPlace_) {
    std::FILE* const stream = std::fopen(path_.c_str(), "wb");
    if (stream == nullptr) throw OpenFailure(path_, errno);
    return stream;
  }
  Descriptor fd(CreateTemporary(temporary_, target_));
  if (!fd) throw OpenFailure(path_, errno);
  std::FILE* const stream = ::fdopen(fd.Get(), "wb");
  if (stream == nullptr) throw OpenFailure(path_, errno);
  fd.Release();
  return stream;
}

void TemporaryOutput::AlsoRemove(const std::string& suffix) {
  if (inPlace_) return;
  companions_.push_back(temporary_ + suffix);
  registered_.push_back(std::make_unique<RegisteredTemporary>(companions_.back()));
}

void TemporaryOutput::Commit() {
  if (done_) throw WriteFailure(path_, EBADF);
  if (inPlace_) {
    done_ = true;
    return;
  }
  try {
    CommitTemporary(temporary_, target_);
  } catch (...) {
    Discard();
    throw;
  }
  done_ = true;
  for (const std::string& companion : companions_) ::unlink(companion.c_str());
  registered_.clear();
}

void TemporaryOutput::Discard() noexcept {
  if (!done_ && !inPlace_) {
    ::unlink(temporary_.c_str());
    for (const std::string& companion : companions_) ::unlink(companion.c_str());
    done_ = true;
  }
  registered_.clear();
}

ReplacingFile::ReplacingFile(std::string path)
    : output_(std::move(path)), file_(output_.OpenStream()) {}

void ReplacingFile::Write(std::string_view bytes) {
  if (!file_) throw WriteFailure(Path(), EBADF);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.Get()) != bytes.size()) {
    const int error = errno;
    Discard();
    throw WriteFailure(Path(), error);
  }
}

void ReplacingFile::Commit() {
  if (!file_) throw WriteFailure(Path(), EBADF);
  int error = std::ferror(file_.Get()) != 0 ? EIO : 0;
  if (std::fflush(file_.Get()) != 0 && error == 0) error = errno;
  if (file_.Close() != 0 && error == 0) error = errno;
  if (error != 0) {
    Discard();
    throw WriteFailure(Path(), error);
  }
  output_.Commit();
}

void ReplacingFile::Discard() noexcept {
  file_.Close();
  output_.Discard();
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  file.Write(bytes);
  file.Commit();
}
