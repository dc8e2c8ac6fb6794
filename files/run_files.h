#pragma once

#include <optional>
#include <string>
#include <vector>

// The files a run reads and writes, checked against each other before anything is written: every
// output against every input and every other output. Two names are one file when both lead to an
// existing file with the same identity (device and inode: "./a.txt" beside "a.txt", a symbolic or
// a hard link), or when they give the same absolute path once normalised, with the existing part
// of the path resolved (for an output not yet made). An output written through a temporary
// (files/replace_file.h) brings its temporary's name along, so that an input of that name is safe
// too. A program lists its sidecars (the CSV's .prj, a station map) as outputs like any other:
// each is one line.
class RunFiles {
 public:
  // A file the run reads; `role` names it in the message ("the point file").
  void Input(const std::string& path, const std::string& role);
  // A file the run writes in place (the result file).
  void Output(const std::string& path, const std::string& role);
  // A file the run writes through a temporary beside it.
  void ReplacedOutput(const std::string& path, const std::string& role);

  // The first clash, as "<role> <path> and <role> <path> are one file; each output needs a file
  // of its own"; nothing when there is none. Empty paths take no part. `except` skips one pair of
  // roles that its program checks with a message of its own.
  std::optional<std::string> FindClash() const;
  void AllowPair(const std::string& roleA, const std::string& roleB);

 private:
  struct Entry {
    std::string path;
    std::string role;
    bool output;
  };
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, std::string>> allowed_;
};

// Whether two texts name one file, by the rule above.
bool NameOneFile(const std::string& a, const std::string& b);

// Two texts that name one existing file; false when either does not exist.
bool NameSameExistingFile(const std::string& a, const std::string& b);
