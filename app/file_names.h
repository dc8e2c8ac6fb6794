#pragma once

#include <string>
#include <string_view>

struct passwd;

// File names derived from other file names. The extension of a path is the part of its last
// component (after the last '/') from that component's last '.'; a component without a '.' has
// none. Folder names never count, so "/data/set.2/pts" has no extension.

// The folder of `path`: what comes before its last '/', "/" for a file in the root and "." for a
// name without a folder.
std::string FolderOf(std::string_view path);

// `path` with its extension replaced by `newExtension`, or with `newExtension` appended when
// it has none.
std::string ChangeFileExt(std::string_view path, std::string_view newExtension);

// The result file offered for a chosen point file: "/survey/area1.txt" gives
// "/survey/area1_tovrel.dat".
std::string ResultPathForPointFile(std::string_view pointFilePath);

// The settings file beside an executable: "/opt/tovrel/tovrel-density" gives
// "/opt/tovrel/tovrel-density.cfg".
std::string CfgPathForExecutable(std::string_view executablePath);

// The settings file of a user's own: "tovrel-density/tovrel-density.cfg" in the user's
// configuration folder, which is `xdgConfigHome` when that is an absolute path and `home`/.config
// otherwise (an unset, empty or relative XDG_CONFIG_HOME does not count). Empty when there is
// neither: a missing home must not put the settings under "/".
std::string UserCfgPath(const char* xdgConfigHome, const char* home);

// The user's home folder: `homeVariable` (HOME) unless it is unset or empty, else the home
// folder of the user database's entry `user`; null when neither names one.
const char* HomeFolder(const char* homeVariable, const passwd* user);

// Where the window keeps its settings. Beside the executable (CfgPathForExecutable) when its
// folder is writable and it is not an installed copy, so a program run from its build folder or
// from a portable copy keeps them with it; otherwise UserCfgPath. An installed copy is one whose
// desktop entry lies at `desktopEntryFromFolder`, relative to the executable's folder, as the
// install rules put it ("../share/applications/tovrel-density.desktop"). When the user has no
// configuration folder, an installed copy keeps them beside itself all the same if it may write
// there; otherwise there is nowhere to keep them and the result is empty.
std::string CfgPathFor(std::string_view executablePath, std::string_view desktopEntryFromFolder,
                       const char* xdgConfigHome, const char* home);

// CfgPathFor with this build's install layout and the process's environment; the home folder
// comes from HomeFolder with the user database's entry of the real user.
std::string CfgPathFor(std::string_view executablePath);
