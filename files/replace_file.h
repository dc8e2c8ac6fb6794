#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_handle.h"
#include "files/temporary_registry.h"

// Writing an output whole or not at all. The bytes go into a hidden temporary beside the output,
// ".<stem>.part<extension>" (TemporaryPathFor); only once it is complete is it written out to the
// disk (fsync), renamed over the output and the folder written out, so that the output holds
// either its old bytes or all the new ones, also after a crash or a power cut. The temporary is
// removed on every other way out: an error, a full disk, an exception, a Ctrl+C
// (files/temporary_registry.h). An existing output keeps its permissions.
//
// An existing output that cannot be written is refused, as opening it for writing would be: one
// without write permission for this user, one that has no write permission for anybody (a
// write-protected file, refused even for root), and a folder. An existing output that is not a
// regular file (/dev/null, a terminal, a named pipe) is written in place: there is nothing to
// replace, and a rename would replace the device itself.

// The hidden temporary written for `path` (lexically: beside the name given).
std::string TemporaryPathFor(const std::string& path);

// The file that writing `path` replaces: the file a symbolic link leads to (so that the link
// stays a link and its file gets the new bytes), otherwise `path` itself. Its temporary is
// TemporaryPathFor(ReplacedPath(path)), beside the file replaced.
std::string ReplacedPath(const std::string& path);

// Before anything is written, so that an output that cannot be made costs no work: throws
// FileError "Error by opening file <path>: <cause>" when `path` is refused as above or no
// temporary can be made beside it (a missing folder, no permission); creates nothing that stays.
void CheckReplaceable(const std::string& path);

// Gives the finished temporary `temporary`, written by someone else (GDAL), the name `path` under
// the rule above: written out, renamed, folder written out. Throws FileError "Error by writing
// file <path>: <cause>"; the temporary is removed then.
void CommitTemporary(const std::string& temporary, const std::string& path);

// The temporary of one output while it is written: refused as above when made, registered, and
// removed (with the files named by AlsoRemove) unless Commit gave it the output's name.
class TemporaryOutput {
 public:
  // Throws FileError "Error by opening file <path>: <cause>" for an output refused as above.
  // Creates nothing: a writer of its own (GDAL) may make the temporary, or OpenStream.
  explicit TemporaryOutput(std::string path);
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput();

  // Creates (or empties) the temporary and opens it for writing; the caller owns the stream and
  // closes it before Commit. Throws FileError "Error by opening file <path>: <cause>".
  std::FILE* OpenStream();
  // A file beside the temporary, named by the temporary and `suffix` ("-journal"), that its
  // writer may leave: removed with it.
  void AlsoRemove(const std::string& suffix);
  // CommitTemporary. Throws FileError; the temporary is removed then.
  void Commit();
  // Removes the temporary and its companions at once; the output stays as it was.
  void Discard() noexcept;

  const std::string& Path() const noexcept { return path_; }
  // The file written: the temporary, or the output itself when written in place.
  const std::string& Temporary() const noexcept { return temporary_; }
  bool InPlace() const noexcept { return inPlace_; }

 private:
  std::string path_;
  std::string target_;  // ReplacedPath(path_)
  std::string temporary_;
  std::vector<std::string> companions_;
  std::vector<std::unique_ptr<RegisteredTemporary>> registered_;
  bool inPlace_;       // an existing output that is not a regular file: no temporary
  bool done_ = false;  // committed or discarded
};

// An output written through its own stream into a TemporaryOutput.
class ReplacingFile {
 public:
  // Creates the temporary for `path`. Throws FileError as CheckReplaceable.
  explicit ReplacingFile(std::string path);

  // The temporary's stream, for a writer of its own; null once committed.
  std::FILE* Stream() const noexcept { return file_.Get(); }
  // Throws FileError "Error by writing file <path>: <cause>".
  void Write(std::string_view bytes);
  // Writes out and closes the temporary and gives it the output's name. Throws FileError; the
  // temporary is removed and the output left as it was.
  void Commit();
  // Removes the temporary at once; the output stays as it was.
  void Discard() noexcept;

  const std::string& Path() const noexcept { return output_.Path(); }

 private:
  TemporaryOutput output_;
  FileHandle file_;  // destroyed, and so closed, before output_ removes the temporary
};

// The whole of `bytes` as the file `path`, through a ReplacingFile. Throws FileError.
void WriteFileReplacing(const std::string& path, std::string_view bytes);
