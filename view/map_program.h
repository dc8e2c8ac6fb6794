#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_names.h"
#include "options/option_table.h"
#include "options/program_command_line.h"
#include "view/result_picture.h"

// tovrel-density-map: the picture of a result file (or of the companion's CSV) written to an image
// file, without a display.

struct MapOptions {
  std::string resultFile;
  std::string imageFile;
  int width = 1600;
  int height = 1000;
  PictureOptions picture;
  std::string crs;  // --crs; empty: the result file's .prj sidecar, if any
};

using MapCommand = ProgramCommand<MapOptions>;

// The map program's options, each row writing into `options`, which must outlive the table. The
// command line's walk and the option section of --help both come from it.
OptionTable MapOptionTable(MapOptions& options);

// The map program's command line: its two operands, MapOptionTable, the rules between them and
// the texts of its usage and --help. `options` must outlive it.
ProgramCommandLine MapCommandLine(MapOptions& options);

// `arguments` without the program name, walked as WalkProgramCommandLine walks them over
// MapCommandLine; the two paths are the operands. An image name not ending in ".png" or ".svg" is
// bad usage.
MapCommand ParseMapCommandLine(const std::vector<std::string_view>& arguments);

std::string MapUsageText();
std::string MapHelpText();

// Reads the file and writes the picture, or prints why not to `err`. Needs a QGuiApplication.
// Returns the exit status: 0 done, 1 the file (or its .prj sidecar) could not be read or the image
// not written, 2 an unknown --crs.
int DrawMapFile(const MapOptions& options, std::FILE* err);
