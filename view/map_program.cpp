#include "view/map_program.h"

#include <QFileInfo>
#include <QString>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>

#include "results/result_file_reader.h"
#include "view/map_transform.h"
#include "view/picture_file.h"

namespace {

constexpr int kMinSide = 200;
constexpr int kMaxSide = 20000;

MapCommand BadUsage(std::string problem) {
  MapCommand command;
  command.action = MapCommand::Action::BadUsage;
  command.problem = std::move(problem);
  return command;
}

bool ParseSide(std::string_view text, int& side) {
  const char* const end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, side);
  return !text.empty() && error == std::errc() && last == end && side >= kMinSide &&
         side <= kMaxSide;
}

// Sets the option's value; returns the problem with it, or an empty text.
std::string ApplyValue(std::string_view name, std::string_view value, MapCommand& command) {
  if (name == "--size") {
    const std::size_t x = value.find_first_of("xX");
    if (x == std::string_view::npos || !ParseSide(value.substr(0, x), command.width) ||
        !ParseSide(value.substr(x + 1), command.height)) {
      return "--size takes WIDTHxHEIGHT in pixels, each " + std::to_string(kMinSide) + " to " +
             std::to_string(kMaxSide) + ", not '" + std::string(value) + "'";
    }
    return {};
  }
  if (name == "--colour" || name == "--color") {
    if (value == "d") {
      command.options.colourBy = ColourBy::D;
    } else if (value == "se") {
      command.options.colourBy = ColourBy::SeD;
    } else {
      return "--colour takes d or se, not '" + std::string(value) + "'";
    }
    return {};
  }
  // --max-se
  double limit = 0;
  const char* const end = value.data() + value.size();
  const auto [last, error] = std::from_chars(value.data(), end, limit);
  if (value.empty() || error != std::errc() || last != end || !std::isfinite(limit) || limit < 0) {
    return "--max-se takes a number of 0 or more with '.' as its decimal "
           "point, not '" +
           std::string(value) + "'";
  }
  command.options.maxSe = limit;
  return {};
}

// Whether the name of an image file ends in ".png" or ".svg", in either case.
bool IsImageName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png" || suffix == ".svg";
}

}  // namespace

MapCommand ParseMapCommandLine(const std::vector<std::string_view>& arguments) {
  MapCommand command;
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
      command.action = MapCommand::Action::Help;
      return command;
    }
    if (argument == "--version") {
      command.action = MapCommand::Action::Version;
      return command;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (name != "--size" && name != "--colour" && name != "--color" && name != "--max-se") {
      return BadUsage("unknown option '" + std::string(argument) + "'");
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return BadUsage(std::string(name) + " needs a value");
    }
    std::string problem = ApplyValue(name, value, command);
    if (!problem.empty()) return BadUsage(std::move(problem));
  }
  if (paths.size() != 2) {
    return BadUsage(paths.size() < 2 ? "RESULT_FILE and IMAGE_FILE are required"
                                     : "unexpected argument '" + std::string(paths[2]) + "'");
  }
  if (!IsImageName(paths[1])) {
    return BadUsage("the name of an image file ends in .png or .svg, not '" +
                    std::string(paths[1]) + "'");
  }
  command.resultFile = paths[0];
  command.imageFile = paths[1];
  command.action = MapCommand::Action::Draw;
  return command;
}

std::string MapUsageText() {
  return std::string("Usage: ") + kMapProgramName +
         " RESULT_FILE IMAGE_FILE [--size WxH] [--colour d|se] [--max-se X]\n"
         "Try '" +
         kMapProgramName + " --help' for more information.\n";
}

std::string MapHelpText() {
  return std::string("Usage: ") + kMapProgramName +
         " RESULT_FILE IMAGE_FILE [options]\n"
         "\n"
         "Draws the result of a density run as a picture: a map of the trusted points coloured\n"
         "by d (viridis over the 2nd to 98th percentile of their d, values beyond in the end\n"
         "colours), the passed points not trusted as light grey dots beneath them, points below\n"
         "their minimum as small grey dots, and beside it the histogram of the trusted points'\n"
         "d with its median and quartiles and the summary.\n"
         "The trusted points are the passed points whose se(d) is at most twice the median\n"
         "se(d) of the passed points where the file gives se(d) (the CSV), else every passed\n"
         "point; --max-se replaces the rule. RESULT_FILE is the run's result file or the CSV\n"
         "of tovrel-density-cli --csv. IMAGE_FILE ending in .png gets PNG, ending in .svg\n"
         "SVG. No display is needed.\n"
         "\n"
         "Options:\n"
         "  --size WxH       size of the picture in pixels (default "
         "1600x1000)\n"
         "  --colour d|se    colour the points by d (default) or by its "
         "standard error se(d);\n"
         "                   se needs the CSV\n"
         "  --max-se X       leave out the points whose se(d) is above X (with "
         "'.' as the\n"
         "                   decimal point) and trust the others; needs the CSV\n"
         "  --help           show this help and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "Exit status: 0 done, 1 the file could not be read or the picture not "
         "written,\n"
         "2 bad usage.\n";
}

int DrawMapFile(const MapCommand& command, std::FILE* err) {
  try {
    const auto table = std::make_shared<const ResultTable>(ReadResultFile(command.resultFile));
    const ResultPicture picture = PrepareResultPicture(
        table, QFileInfo(QString::fromStdString(command.resultFile)).fileName().toStdString(),
        command.options);
    const QString problem =
        SaveResultPicture(QString::fromStdString(command.imageFile), picture,
                          QSize(command.width, command.height), DefaultDataWindow(picture));
    if (!problem.isEmpty()) {
      std::fprintf(err, "%s: %s\n", kMapProgramName, problem.toStdString().c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(err, "%s: %s\n", kMapProgramName, error.what());
    return 1;
  }
  return 0;
}
