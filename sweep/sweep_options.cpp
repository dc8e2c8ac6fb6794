#include "sweep/sweep_options.h"

#include "console/point_file_options.h"
#include "points/parse_integer.h"
#include "sweep/radius_pairs.h"

namespace {

Option QuietOption(bool& quiet) {
  Option option = FlagOption("--quiet", "no progress bar", quiet);
  option.aliases = {"-q"};
  return option;
}

OptionTable MakeTable(SweepOptions& options) {
  return {
      {"--inner", {}, "LIST",
       "inner radii in metres, ascending, comma-separated (default: 1.5, 3, 6, 12 and 24\n"
       "times the survey's station spacing, to two digits); radii at most 20000000",
       [&options](std::string_view value) {
         std::vector<double> radii;
         std::string problem = ParseRadiusList("--inner", value, radii);
         if (problem.empty()) options.inner = std::move(radii);
         return problem;
       }},
      {"--outer", {}, "LIST",
       "outer radii in metres, one for each inner radius and above it",
       [&options](std::string_view value) {
         std::vector<double> radii;
         std::string problem = ParseRadiusList("--outer", value, radii);
         if (problem.empty()) options.outer = std::move(radii);
         return problem;
       }},
      {"--outer-ratio", {}, "K",
       "without --outer, each outer radius is K times its inner one (default 5)",
       [&options](std::string_view value) { return ParseOuterRatio(value, options.outerRatio); }},
      {"--min", {}, "N",
       "minimum count of points in the disk and in the ring (default 5)",
       [&options](std::string_view value) -> std::string {
         if (const auto count = ParseInteger(value)) {
           options.minCount = *count;
           return {};
         }
         return "--min takes a whole number, not '" + std::string(value) + "'";
       }},
      {"--columns", {}, "LETTERS",
       "six column letters A-Z of x, y, point, nte, faa and pom (default ABCDEF)",
       [&options](std::string_view value) -> std::string {
         if (const auto columns = ParseColumnLetters(value)) {
           options.columns = *columns;
           return {};
         }
         return "--columns takes six letters A to Z (x, y, point, nte, faa, pom), not '" +
                std::string(value) + "'";
       }},
      {"--decimal-separator", {}, "C",
       "decimal separator of the point file, '.' or ',' (default: that of the\n"
       "user's locale); the radii always take '.'",
       [&options](std::string_view value) {
         std::string problem = DecimalSeparatorProblem(value);
         if (problem.empty()) options.decimalSeparator = value[0];
         return problem;
       }},
      {"--undefined", {}, "stop|skip",
       "a point whose d is undefined (a flat patch, where disk and ring have the\n"
       "same mean nte): 'skip' (default) counts it as not passed and goes on, as\n"
       "tovrel-density-cli --undefined skip does, and the sweep counts them per\n"
       "pair; 'stop' ends the sweep there",
       [&options](std::string_view value) -> std::string {
         if (value == "stop" || value == "skip") {
           options.skipUndefined = value == "skip";
           return {};
         }
         return "--undefined takes 'stop' or 'skip', not '" + std::string(value) + "'";
       }},
      TextOption("--table", "FILE",
                 "the figures of each pair as CSV: inner, outer, points, passed, trusted,\n"
                 "median_d, q1_d, q3_d, mad_d, weighted_median_d, weighted_median_se,\n"
                 "median_se_d, suggested, criterion, field_radius",
                 options.tableFile),
      TextOption("--plot", "FILE",
                 "d against the inner radius as a picture, PNG or SVG by the name's ending",
                 options.plotFile),
      QuietOption(options.quiet),
  };
}

}  // namespace

SweepCommand ParseSweepCommandLine(const std::vector<std::string_view>& arguments) {
  SweepCommand command;
  const OptionTable table = MakeTable(command.options);
  const WalkedCommandLine walked = WalkCommandLine(table, arguments);
  switch (walked.action) {
    case WalkedCommandLine::Action::Help:
      command.action = SweepCommand::Action::Help;
      return command;
    case WalkedCommandLine::Action::Version:
      command.action = SweepCommand::Action::Version;
      return command;
    case WalkedCommandLine::Action::BadUsage:
      command.problem = walked.problem;
      return command;
    case WalkedCommandLine::Action::Run:
      break;
  }
  if (walked.operands.size() != 1) {
    command.problem = walked.operands.empty()
                          ? "POINT_FILE is required"
                          : "unexpected argument '" + std::string(walked.operands[1]) + "'";
    return command;
  }
  if (command.options.outer && !command.options.inner) {
    command.problem = "--outer needs --inner";
    return command;
  }
  if (command.options.inner) {
    std::vector<RadiusPair> pairs;
    command.problem = MakeRadiusPairs(*command.options.inner, command.options.outer,
                                      command.options.outerRatio, pairs);
    if (!command.problem.empty()) return command;
  }
  command.options.pointFile = walked.operands[0];
  command.action = SweepCommand::Action::Run;
  return command;
}

std::string SweepUsageText() {
  SweepOptions options;
  return std::string("Usage: ") + kSweepProgramName + " POINT_FILE " +
         OptionSynopsis(MakeTable(options)) + "\nTry '" + kSweepProgramName +
         " --help' for more information.\n";
}

std::string SweepHelpText() {
  SweepOptions options;
  return std::string("Usage: ") + kSweepProgramName +
         " POINT_FILE [options]\n"
         "\n"
         "Estimates the reduction density d of every point of POINT_FILE for several pairs of\n"
         "inner and outer radius, each exactly as tovrel-density-cli would at those radii,\n"
         "reading and indexing the survey once. For each pair it prints the figures of d of\n"
         "the trusted points (median, quartiles, weighted median and its standard error), and\n"
         "beside them the Parasnis density of the whole survey; it suggests the pair (and\n"
         "the field radius) of the smallest radii whose density field leaves a\n"
         "relief-correlated roughness in the Bouguer anomaly within one standard error of\n"
         "the least, says why, and prints the companion's command line for it.\n"
         "\n"
         "Options:\n" +
         OptionHelpText(MakeTable(options)) +
         "\n"
         "Ctrl+C stops the sweep.\n"
         "Exit status: 0 done, 1 the sweep reported an error, 2 bad usage, 130 stopped by "
         "Ctrl+C.\n";
}
