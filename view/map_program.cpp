/*
 * Builds the map program's command line and runs the work behind it. MapOptionTable makes rows
 * whose apply functions check a value and store it in the caller's MapOptions; MapCommandLine adds
 * the operands and their rules. Parsing, usage and help all go through MapCommandLine, so they
 * agree. DrawMapFile takes the filled options: it checks that the picture would not replace an
 * input, resolves the CRS, reads the result, prepares the picture and saves it. The failures it
 * handles become a line on `err` and an exit status.
 */
#include "view/map_program.h"

#include <QFileInfo>
#include <QString>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>

#include "console/exit_codes.h"
#include "files/run_files.h"
#include "options/option_values.h"
#include "results/result_file_reader.h"
#include "view/map_transform.h"
#include "view/picture_file.h"

namespace {

constexpr int kMinSide = 200;
constexpr int kMaxSide = 20000;
// The column of the option names in --help.
constexpr std::size_t kMapHelpNameWidth = 19;

// from_chars skips no leading blanks and takes no "+", and the test of `last` refuses trailing
// text: "800" passes, "199" is out of range, "800px" stops at the "p". `side` may already hold the
// refused number when this returns false, so a caller must not go on with it.
bool ParseSide(std::string_view text, int& side) {
  const char* const end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, side);
  return !text.empty() && error == std::errc() && last == end && side >= kMinSide &&
         side <= kMaxSide;
}

// Whether the name of an image file ends in ".png" or ".svg", in either case.
bool IsImageName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // For a shorter name `name.size() - 4` would wrap round and the substr below would throw.
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values, which the bytes of a non-ASCII name can have.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png" || suffix == ".svg";
}

}  // namespace

OptionTable MapOptionTable(MapOptions& options) {
  OptionTable table;
  Option size{"--size", {}, "WxH", "size of the picture in pixels (default 1600x1000)", nullptr};
  size.apply = [&options](std::string_view value) -> std::string {
    // "1600x1000" splits at index 4 into "1600" and "1000". A second x lands in the height, where
    // ParseSide refuses it: "800x600x2" leaves "600x2".
    const std::size_t x = value.find_first_of("xX");
    if (x == std::string_view::npos || !ParseSide(value.substr(0, x), options.width) ||
        !ParseSide(value.substr(x + 1), options.height)) {
      return "--size takes WIDTHxHEIGHT in pixels, each " + std::to_string(kMinSide) + " to " +
             std::to_string(kMaxSide) + ", not '" + std::string(value) + "'";
    }
    return {};
  };
  table.push_back(std::move(size));

  Option colour{"--colour",
                {"--color"},
                "d|se|field|bouguer",
                "colour the points by d (default), by its standard error se(d)\n"
                "(needs the CSV), by the density field or by the field's\n"
                "Bouguer anomaly (need a CSV of tovrel-density-cli\n"
                "--field-radius; stations without a field value are drawn\n"
                "as untrusted points are)",
                nullptr};
  // The words are compared exactly, and an unknown one leaves colourBy as it was. A further
  // quantity needs a branch here and its case in the painter's ColourBarTitle and PanelQuantity.
  colour.apply = [&options](std::string_view value) -> std::string {
    if (value == "d") {
      options.picture.colourBy = ColourBy::D;
    } else if (value == "se") {
      options.picture.colourBy = ColourBy::SeD;
    } else if (value == "field") {
      options.picture.colourBy = ColourBy::Field;
    } else if (value == "bouguer") {
      options.picture.colourBy = ColourBy::Bouguer;
    } else {
      return "--colour takes d, se, field or bouguer, not '" + std::string(value) + "'";
    }
    return {};
  };
  table.push_back(std::move(colour));

  table.push_back(NumberRangeOption("--density-range",
                                    "the densities rocks can have, in g/cm3 with '.' as the\n"
                                    "decimal point (default 1.5,3.4): coloured by d or the field,\n"
                                    "a value beyond takes a red mark of its own, counted under\n"
                                    "the histogram, and the colours span the values within",
                                    options.picture.densityRange.low,
                                    options.picture.densityRange.high));

  Option maxSe{"--max-se",
               {},
               "X",
               "leave out the points whose se(d) is above X (with '.' as the\n"
               "decimal point) and trust the others; needs the CSV",
               nullptr};
  // Parsed into a local, so a refused value leaves maxSe untouched. from_chars reads '.' whatever
  // the locale: "0.05" passes, "0,05" stops at the comma and is refused. It also accepts "inf" and
  // "nan", hence the isfinite test.
  maxSe.apply = [&options](std::string_view value) -> std::string {
    double limit = 0;
    const char* const end = value.data() + value.size();
    const auto [last, error] = std::from_chars(value.data(), end, limit);
    if (value.empty() || error != std::errc() || last != end || !std::isfinite(limit) ||
        limit < 0) {
      return "--max-se takes a number of 0 or more with '.' as its decimal point, not '" +
             std::string(value) + "'";
    }
    options.picture.maxSe = limit;
    return {};
  };
  table.push_back(std::move(maxSe));
  table.push_back(TextOption("--crs", "CRS",
                             "the CRS of x and y (an EPSG code, a PROJ string, WKT or\n"
                             "a file of one of at most 1 MB, never a name; a\n"
                             "projected CRS in metres) for a graticule of latitude and\n"
                             "longitude and the CRS's name on the map; default:\n"
                             "RESULT_FILE's .prj under the same rules (the companion\n"
                             "writes one beside its CSV)",
                             options.crs));
  return table;
}

ProgramCommandLine MapCommandLine(MapOptions& options) {
  ProgramCommandLine commandLine{
      kMapProgramName,
      "RESULT_FILE IMAGE_FILE",
      0,
      2,
      "Draws the result of a density run as a picture: a map of the trusted points coloured\n"
      "by d (viridis over the 2nd to 98th percentile of their d, values beyond in the end\n"
      "colours), the passed points not trusted as light grey dots beneath them, points below\n"
      "their minimum as small grey dots, and beside it the histogram of the trusted points'\n"
      "d with its median and quartiles and the summary.\n"
      "The trusted points are the passed points whose se(d) is at most twice the median\n"
      "se(d) of the passed points where the file gives se(d) (the CSV), else every passed\n"
      "point; --max-se replaces the rule. RESULT_FILE is the run's result file or the CSV\n"
      "of tovrel-density-cli --csv. IMAGE_FILE ending in .png gets PNG, ending in .svg\n"
      "SVG. No display is needed.\n",
      MapOptionTable(options),
      // Both operands are named when either is missing.
      {[](const std::vector<std::string_view>& paths) {
         return paths.size() < 2 ? "RESULT_FILE and IMAGE_FILE are required" : std::string();
       },
       [](const std::vector<std::string_view>& paths) {
         // Reads paths[1], so it relies on the rule above having held and has to stay behind it.
         return IsImageName(paths[1]) ? std::string()
                                      : "the name of an image file ends in .png or .svg, not '" +
                                            std::string(paths[1]) + "'";
       }},
      kMapHelpNameWidth,
      "Exit status: 0 done, 1 the file or its .prj could not be read or does not fit or\n"
      "the picture not written, 2 bad usage, an unknown or unfitting --crs or an\n"
      "IMAGE_FILE that names the input.\n"};
  return commandLine;
}

MapCommand ParseMapCommandLine(const std::vector<std::string_view>& arguments) {
  // The member pointers stand in the order of the operands: the result file first, the image
  // second.
  return ParseProgramCommand(&MapCommandLine, arguments,
                             {&MapOptions::resultFile, &MapOptions::imageFile});
}

std::string MapUsageText() {
  // These options just give the table's references something to point at; declared first, they
  // outlive the command line built on them.
  MapOptions options;
  return ProgramUsageText(MapCommandLine(options));
}

std::string MapHelpText() {
  MapOptions options;
  return ProgramHelpText(MapCommandLine(options));
}

int DrawMapFile(const MapOptions& options, std::FILE* err) {
  // The picture may replace none of what it is drawn from.
  RunFiles files;
  files.Input(options.resultFile, "the result file");
  // With an error_code the filesystem checks return false on failure instead of throwing, which
  // matters because they stand outside the try blocks below.
  std::error_code ignored;
  if (const std::string sidecar = CrsSidecarPath(options.resultFile);
      std::filesystem::exists(sidecar, ignored)) {
    files.Input(sidecar, "its CRS sidecar");
  }
  // --crs may also be a code or a definition's text, so it counts as an input just where it names
  // a regular file.
  if (!options.crs.empty() && std::filesystem::is_regular_file(options.crs, ignored)) {
    files.Input(options.crs, "the CRS file of --crs");
  }
  files.ReplacedOutput(options.imageFile, "the picture");
  // Asked before the result is read or the picture written, so a clash ends the run with the files
  // as they were.
  if (const std::optional<std::string> clash = files.FindClash()) {
    std::fprintf(err, "%s: %s\n", kMapProgramName, clash->c_str());
    return 2;
  }
  std::optional<Crs> crs;
  try {
    // Resolved ahead of the result file, so a bad --crs is reported without reading it. The two
    // error types keep the exit statuses apart: a wrong option is bad usage, an unreadable CRS
    // file a run error.
    crs = ResolveCrs(options.crs, options.resultFile);
  } catch (const CrsOptionError& error) {
    std::fprintf(err, "%s: %s\n", kMapProgramName, error.what());
    return kExitBadUsage;
  } catch (const CrsFileError& error) {
    std::fprintf(err, "%s: %s\n", kMapProgramName, error.what());
    return kExitRunError;
  }
  try {
    // The picture's point lists are indexes into this table's records, so the lists and the table
    // have to stay together.
    const auto table = std::make_shared<const ResultTable>(ReadResultFile(options.resultFile));
    ResultPicture picture = PrepareResultPicture(
        table, QFileInfo(QString::fromStdString(options.resultFile)).fileName().toStdString(),
        options.picture);
    // Has to be set before the save; with no CRS the map is drawn without a graticule.
    picture.crs = std::move(crs);
    // A failed save comes back as a text, while a failed read throws; both end in kExitRunError.
    const QString problem =
        SaveResultPicture(QString::fromStdString(options.imageFile), picture,
                          QSize(options.width, options.height), DefaultDataWindow(picture));
    if (!problem.isEmpty()) {
      std::fprintf(err, "%s: %s\n", kMapProgramName, problem.toStdString().c_str());
      return kExitRunError;
    }
  } catch (const std::exception& error) {
    std::fprintf(err, "%s: %s\n", kMapProgramName, error.what());
    return kExitRunError;
  }
  return kExitDone;
}
