#include "app/import_task.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "files/file_handle.h"

namespace {

// A stream into memory for the importer's report; its text once closed.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() {
    // The stream first: closing it may still write into the buffer.
    file_.Close();
    std::free(buffer_);
  }
  std::FILE* File() const { return file_.Get(); }
  std::string Text() {
    file_.Close();
    return buffer_ != nullptr ? std::string(buffer_, size_) : std::string();
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  FileHandle file_;  // after the buffer and its size, which it writes through
};

}  // namespace

ImportTaskOutcome RunImportTask(const std::vector<std::string>& arguments,
                                const ImportWatch& watch) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  MemoryStream out, err;
  ImportTaskOutcome outcome;
  if (out.File() == nullptr || err.File() == nullptr) {
    std::fputs("tovrel-density-import: cannot make the report's stream\n", stderr);
  } else {
    outcome.status = RunImport(views, out.File(), err.File(), watch);
  }
  outcome.report = err.Text() + out.Text();
  return outcome;
}
