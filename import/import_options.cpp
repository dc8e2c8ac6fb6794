#include "import/import_options.h"

#include <cstddef>
#include <filesystem>

namespace {

struct ValueOption {
  std::string_view name;
  std::string ImportOptions::*member;
};

constexpr ValueOption kValueOptions[] = {
    {"--x", &ImportOptions::x},
    {"--y", &ImportOptions::y},
    {"--lon", &ImportOptions::lon},
    {"--lat", &ImportOptions::lat},
    {"--crs-from", &ImportOptions::crsFrom},
    {"--crs-to", &ImportOptions::crsTo},
    {"--height", &ImportOptions::height},
    {"--gravity", &ImportOptions::gravity},
    {"--faa", &ImportOptions::faa},
    {"--nte", &ImportOptions::nte},
    {"--pom", &ImportOptions::pom},
    {"--station", &ImportOptions::station},
    {"--point", &ImportOptions::point},
    {"--stations-out", &ImportOptions::stationsOut},
};

ImportCommand BadUsage(std::string problem) {
  ImportCommand command;
  command.action = ImportAction::BadUsage;
  command.problem = std::move(problem);
  return command;
}

// What is wrong with the combination of options; empty when they go together.
std::string CombinationProblem(const ImportOptions& o) {
  const bool projected = !o.x.empty() || !o.y.empty();
  const bool geographic = !o.lon.empty();
  if (projected && geographic) return "give either --x and --y or --lon and --lat, not both";
  if (projected && (o.x.empty() || o.y.empty())) return "--x and --y go together";
  if (!projected && !geographic) {
    return o.lat.empty() ? "the coordinates are needed: --x and --y, or --lon and --lat"
                         : "--lat needs --lon (or --x and --y, with --lat for the latitude only)";
  }
  if (geographic && o.lat.empty()) return "--lon and --lat go together";
  if (geographic && o.crsTo.empty()) {
    return "--lon and --lat need --crs-to, the projected CRS of the point file (an EPSG code, "
           "'utm' or a PROJ string)";
  }
  if (projected && o.crsTo == kUtmCrsTo) return "--crs-to utm goes with --lon and --lat";
  if (projected && !o.crsTo.empty() && o.crsFrom.empty()) {
    return "--crs-to with --x and --y needs --crs-from, the CRS of x and y";
  }
  if (!o.faa.empty() && !o.gravity.empty()) return "give either --faa or --gravity, not both";
  if (o.faa.empty() && o.gravity.empty())
    return "the free-air anomaly is needed: --faa, or --gravity with --height";
  if (!o.gravity.empty() && o.height.empty()) return "--gravity needs --height";
  if (!o.gravity.empty() && o.lat.empty() && o.crsFrom.empty()) {
    return "--gravity with --x and --y needs the latitude: --lat, or --crs-from, the CRS of x and "
           "y";
  }
  if (o.nte.empty() && o.height.empty()) return "nte is needed: --nte, or --height";
  if (!o.station.empty() && !o.point.empty()) return "give either --station or --point, not both";
  if (!o.stationsOut.empty() && o.station.empty()) return "--stations-out goes with --station";
  return {};
}

}  // namespace

ImportCommand ParseImportCommandLine(const std::vector<std::string_view>& arguments) {
  ImportCommand command;
  std::vector<std::string_view> paths;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      command.action = ImportAction::Help;
      return command;
    }
    if (argument == "--version") {
      command.action = ImportAction::Version;
      return command;
    }

    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : kValueOptions) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) return BadUsage("unknown option '" + std::string(argument) + "'");

    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return BadUsage(std::string(name) + " needs a value");
    }
    if (value.empty()) return BadUsage(std::string(name) + " needs a value");
    command.options.*(option->member) = value;
  }

  if (paths.size() != 2) {
    return BadUsage(paths.size() < 2 ? "TABLE and POINT_FILE are required"
                                     : "unexpected argument '" + std::string(paths[2]) + "'");
  }
  command.options.table = paths[0];
  command.options.pointFile = paths[1];
  std::string problem = CombinationProblem(command.options);
  if (!problem.empty()) return BadUsage(std::move(problem));
  command.action = ImportAction::Run;
  return command;
}

std::string DefaultStationMapName(std::string_view pointFile) {
  std::filesystem::path path{std::string(pointFile)};
  path.replace_extension();
  return path.string() + "_stations.csv";
}

std::string ImportUsageText() {
  return std::string("Usage: ") + kImportProgramName +
         " TABLE POINT_FILE (--x COL --y COL | --lon COL --lat COL --crs-to CRS)"
         " (--faa COL | --gravity COL --height COL) [--nte COL] [--pom COL]"
         " [--station COL | --point COL] [options]\n"
         "Try '" +
         kImportProgramName + " --help' for more information.\n";
}

std::string ImportHelpText() {
  return std::string("Usage: ") + kImportProgramName +
         " TABLE POINT_FILE [options]\n"
         "\n"
         "Turns a table of gravity stations into the point file of tovrel-density and\n"
         "tovrel-density-cli: a header line 'x y point nte faa pom', then one line per station\n"
         "with x and y in metres, the point number, nte, faa and pom, blank-separated with '.'\n"
         "decimals and as many digits as each number needs to be read back exactly.\n"
         "\n"
         "TABLE is CSV (comma, semicolon or tab, as its header line shows; RFC 4180 quoting; a\n"
         "UTF-8 byte order mark is allowed) or a table of blank-separated columns, with a header\n"
         "row. COL is a column's name in the header (any case) or its number, counting from 1.\n"
         "\n"
         "Coordinates:\n"
         "  --x COL, --y COL        projected coordinates in metres, written as they are\n"
         "  --lon COL, --lat COL    longitude and latitude in degrees, projected with PROJ\n"
         "                          into the CRS of --crs-to\n"
         "  --crs-to CRS            the CRS of the point file: an EPSG code (EPSG:32734 or\n"
         "                          32734), 'utm' for the WGS 84 UTM zone of the survey's centre\n"
         "                          (the zone chosen is reported), or a PROJ string such as\n"
         "                          \"+proj=tmerc +lon_0=22 +datum=WGS84 +units=m\"\n"
         "  --crs-from CRS          the CRS of the coordinate columns (default EPSG:4326, WGS 84\n"
         "                          longitude and latitude); with --x and --y it also gives the\n"
         "                          latitude of a station for --gravity\n"
         "\n"
         "Gravity (mGal) and heights (metres above sea level):\n"
         "  --faa COL               the free-air anomaly, mGal\n"
         "  --gravity COL           observed gravity, mGal; with --height the free-air anomaly\n"
         "                          is g - gamma + 0.3086 h, gamma the GRS80 normal gravity by\n"
         "                          Somigliana's formula at the station's latitude\n"
         "  --height COL            height above sea level, metres\n"
         "  --nte COL               the terrain effect of unit density, mGal per g/cm3; without\n"
         "                          it nte is the Bouguer slab of the height, 2 pi G h with\n"
         "                          G = 6.674e-11 m3/(kg s2): 0.041934 h mGal per g/cm3\n"
         "  --pom COL               pom, mGal (default 0 for every station)\n"
         "\n"
         "Point numbers:\n"
         "  --station COL           station names (any text): the points are numbered 1 to N in\n"
         "                          the order of the table, and a station map is written\n"
         "  --stations-out FILE     the station map (default: POINT_FILE with its extension\n"
         "                          replaced by _stations.csv); CSV after RFC 4180 with CR LF\n"
         "                          line ends and the columns point, station and the\n"
         "                          coordinate columns of TABLE as they were written there\n"
         "  --point COL             integer point numbers; without --station and --point the\n"
         "                          points are numbered 1 to N\n"
         "\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "\n"
         "A row with a missing value, a field that is not a number or a position outside the\n"
         "projection is left out. Standard error reports the rows read, the points written,\n"
         "the rows left out with the first reasons and their line numbers, and how many\n"
         "stations share x and y with an earlier one (the density run keeps only the first\n"
         "of each x and y in the disks and rings; each still gets its result line).\n"
         "Exit status: 0 done, 1 an error (unreadable table, no usable row, a file that\n"
         "cannot be written), 2 bad usage (an unknown option or column, a CRS that PROJ does\n"
         "not know).\n";
}
