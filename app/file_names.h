#pragma once

#include <string>
#include <string_view>

// File names derived from other file names. The extension of a path is the part of its last
// component (after the last '/') from that component's last '.'; a component without a '.' has
// none. Folder names never count, so "/data/set.2/pts" has no extension.

// `path` with its extension replaced by `newExtension`, or with `newExtension` appended when
// it has none.
std::string ChangeFileExt(std::string_view path, std::string_view newExtension);

// The result file offered for a chosen point file: "/survey/area1.txt" gives
// "/survey/area1_tovrel.dat".
std::string ResultPathForPointFile(std::string_view pointFilePath);

// The settings file beside an executable: "/opt/tovrel/tovrel-density" gives
// "/opt/tovrel/tovrel-density.cfg".
std::string CfgPathForExecutable(std::string_view executablePath);
