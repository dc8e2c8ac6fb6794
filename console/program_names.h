#pragma once

// The names of the command-line programs, as they begin each of their messages
// ("tovrel-density-cli: ...") and their usage, --help and --version texts.
inline constexpr char kCliProgramName[] = "tovrel-density-cli";
inline constexpr char kImportProgramName[] = "tovrel-density-import";
inline constexpr char kMapProgramName[] = "tovrel-density-map";
inline constexpr char kSweepProgramName[] = "tovrel-density-sweep";
