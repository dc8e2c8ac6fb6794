/*
 * Derives file names from other paths and decides where the settings are kept. The name helpers
 * work on text alone; the four-argument CfgPathFor also asks the file system whether the program
 * is installed and its folder writable. The one-argument overload collects the environment and the
 * home folder and hands them over, so the decision itself can be tried with other values. Callers
 * must handle an empty path, which means there is no place for the settings.
 */
#include "app/file_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#ifndef TOVREL_DESKTOP_ENTRY_FROM_BINDIR
#error "the build defines TOVREL_DESKTOP_ENTRY_FROM_BINDIR"
#endif

namespace {

// Accepts null, so a result of getenv() can be passed straight in.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // For "/a" the part before the slash is empty, which would no longer name the root.
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string ChangeFileExt(std::string_view path, std::string_view newExtension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: in "/data/set.2/pts" the dot is at 9 and the name
  // starts at 12, so the whole path is the stem. A name that starts with its only dot, such as
  // ".pts", is all extension and gets replaced whole.
  const std::size_t stemEnd = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  std::string result(path.substr(0, stemEnd));
  result += newExtension;
  return result;
}

std::string ResultPathForPointFile(std::string_view pointFilePath) {
  return ChangeFileExt(pointFilePath, "_tovrel.dat");
}

std::string CfgPathForExecutable(std::string_view executablePath) {
  return ChangeFileExt(executablePath, ".cfg");
}

std::string UserCfgPath(const char* xdgConfigHome, const char* home) {
  std::string folder;
  if (IsAbsolute(xdgConfigHome)) {
    folder = xdgConfigHome;
  } else {
    if (home == nullptr || home[0] == '\0') return {};
    folder = home;
    // Avoids a doubled slash; a home of "/" becomes empty here and then gives "/.config".
    if (folder.back() == '/') folder.pop_back();
    folder += "/.config";
  }
  return folder + "/tovrel-density/tovrel-density.cfg";
}

// The result points into one of the arguments, so it is valid only as long as that variable or
// database entry is.
const char* HomeFolder(const char* homeVariable, const passwd* user) {
  if (homeVariable != nullptr && homeVariable[0] != '\0') return homeVariable;
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0') return user->pw_dir;
  return nullptr;
}

std::string CfgPathFor(std::string_view executablePath, std::string_view desktopEntryFromFolder,
                       const char* xdgConfigHome, const char* home) {
  const std::string folder = FolderOf(executablePath);
  const std::string desktopEntry = folder + "/" + std::string(desktopEntryFromFolder);
  // A relative entry such as "../share/x.desktop" is resolved from the executable's folder, not
  // from the working folder.
  const bool installed = ::access(desktopEntry.c_str(), F_OK) == 0;
  const bool writable = ::access(folder.c_str(), W_OK) == 0;
  if (!installed && writable) {
    return CfgPathForExecutable(executablePath);
  }
  std::string userPath = UserCfgPath(xdgConfigHome, home);
  // Reached with a writable folder only for an installed copy, whose last resort is its own
  // folder.
  if (userPath.empty() && writable) {
    return CfgPathForExecutable(executablePath);
  }
  return userPath;
}

std::string CfgPathFor(std::string_view executablePath) {
  const char* home = std::getenv("HOME");
  // The user database is consulted only when HOME is of no use. getpwuid() may return null, which
  // HomeFolder accepts.
  if (home == nullptr || home[0] == '\0') {
    home = HomeFolder(home, ::getpwuid(::getuid()));
  }
  return CfgPathFor(executablePath, TOVREL_DESKTOP_ENTRY_FROM_BINDIR,
                    std::getenv("XDG_CONFIG_HOME"), home);
}
