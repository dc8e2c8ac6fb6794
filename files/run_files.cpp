/*
 * Gathers the paths of a run as entries with a role and an output flag, then looks for two that
 * lead to one file. The adding calls and AllowPair only append to lists, so FindClash judges just
 * what was registered before it. Its comparison goes from plain text to file identity to
 * normalised paths.
 */
#include "files/run_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/replace_file.h"

namespace {

// The absolute, normalised path with its existing part resolved; the lexical form when even that
// cannot be made.
std::filesystem::path Normalised(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (!error) return resolved.lexically_normal();
  return std::filesystem::absolute(path, error).lexically_normal();
}

}  // namespace

bool NameSameExistingFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  // Inode numbers are unique only within one device, so both must match.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool NameOneFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // Identity catches hard links, whose differing paths normalisation would keep apart.
  if (a == b || NameSameExistingFile(a, b)) return true;
  return Normalised(a) == Normalised(b);
}

void RunFiles::Input(const std::string& path, const std::string& role) {
  if (!path.empty()) entries_.push_back({path, role, false});
}

void RunFiles::Output(const std::string& path, const std::string& role) {
  if (!path.empty()) entries_.push_back({path, role, true});
}

void RunFiles::ReplacedOutput(const std::string& path, const std::string& role) {
  if (path.empty()) return;
  entries_.push_back({path, role, true});
  // The temporary has a role of its own, so a pair allowed for `role` doesn't exempt it.
  entries_.push_back(
      {TemporaryPathFor(ReplacedPath(path)), "the temporary file of " + role, true});
}

void RunFiles::AllowPair(const std::string& roleA, const std::string& roleB) {
  allowed_.emplace_back(roleA, roleB);
}

std::optional<std::string> RunFiles::FindClash() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Three entries give the pairs (0,1), (0,2) and (1,2): none twice, none with itself.
    for (std::size_t j = i + 1; j < entries_.size(); ++j) {
      const Entry& a = entries_[i];
      const Entry& b = entries_[j];
      // Two inputs may share a file.
      if (!a.output && !b.output) continue;
      bool allowed = false;
      for (const auto& [first, second] : allowed_) {
        // Roles match in either order, whichever entry was added first.
        allowed = allowed || (a.role == first && b.role == second) ||
                  (a.role == second && b.role == first);
      }
      if (allowed || !NameOneFile(a.path, b.path)) continue;
      return a.role + " " + a.path + " and " + b.role + " " + b.path +
             " are one file; each output needs a file of its own";
    }
  }
  return std::nullopt;
}
