/*
 * Describes the sweep's command line as data and parses arguments through it. Each row of the
 * option table carries a function that checks one value, writes it straight into the SweepOptions
 * being filled and returns a problem text, empty when the value was taken. Conditions that need
 * several options at once cannot sit in a row, which sees only its own value, so they stand as
 * separate rules beside the table.
 */
#include "sweep/sweep_options.h"

#include <utility>

#include "console/point_file_options.h"
#include "points/parse_integer.h"
#include "sweep/radius_pairs.h"

namespace {

// A row for a list of radii as ParseRadiusList reads it, into `target` when it is taken.
Option RadiusListOption(std::string name, std::string help,
                        std::optional<std::vector<double>>& target) {
  // `name` is copied here, not moved, because the lambda below still needs it for its messages.
  Option option{name, {}, "LIST", std::move(help), nullptr};
  // The name is captured by value, since the parameter ends with this call; `target` is captured
  // by reference and must outlive the option.
  option.apply = [name, &target](std::string_view value) {
    std::vector<double> radii;
    std::string problem = ParseRadiusList(name, value, radii);
    // A refused list leaves `target` as it was, so an option never accepted stays nullopt, which
    // the rules below read as not given.
    if (problem.empty()) target = std::move(radii);
    return problem;
  };
  return option;
}

// Rows write only when their option is given, so the defaults are the member initialisers of
// SweepOptions. The help texts repeat them by hand (5, 5, ABCDEF, skip) and must change with them.
OptionTable MakeTable(SweepOptions& options) {
  return {
      RadiusListOption(
          "--inner",
          "inner radii in metres, ascending, comma-separated (default: five doubling radii\n"
          "of 1000 m times a power of 2, from the one nearest 1.5 times the survey's station\n"
          "spacing); radii at most 20000000",
          options.inner),
      RadiusListOption("--outer", "outer radii in metres, one for each inner radius and above it",
                       options.outer),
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
       [&options](std::string_view value) {
         return ColumnLettersProblem(value, options.columns);
       }},
      {"--decimal-separator", {}, "C",
       "decimal separator of the point file, '.' or ',' (default: that of the\n"
       "user's locale); the radii always take '.'",
       [&options](std::string_view value) {
         std::string problem = DecimalSeparatorProblem(value);
         // Reading value[0] relies on DecimalSeparatorProblem having refused an empty value.
         if (problem.empty()) options.decimalSeparator = value[0];
         return problem;
       }},
      ChoiceOption("--undefined", "stop|skip",
                   "a point whose d is undefined (a flat patch, where disk and ring have the\n"
                   "same mean nte): 'skip' (default) counts it as not passed and goes on, as\n"
                   "tovrel-density-cli --undefined skip does, and the sweep counts them per\n"
                   "pair; 'stop' ends the sweep there",
                   "stop", "skip", [&options](bool stop) { options.skipUndefined = !stop; }),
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

ProgramCommandLine SweepCommandLine(SweepOptions& options) {
  ProgramCommandLine commandLine{
      kSweepProgramName,
      "POINT_FILE",
      1,
      1,
      "Estimates the reduction density d of every point of POINT_FILE for several pairs of\n"
      "inner and outer radius, each exactly as tovrel-density-cli would at those radii,\n"
      "reading and indexing the survey once. For each pair it prints the figures of d of\n"
      "the trusted points (median, quartiles, weighted median and its standard error), and\n"
      "beside them the Parasnis density of the whole survey; it suggests the pair (and\n"
      "the field radius) of the smallest radii whose density field leaves a\n"
      "relief-correlated roughness in the Bouguer anomaly within one standard error of\n"
      "the least, says why, and prints the companion's command line for it.\n",
      MakeTable(options),
      {[&options](const std::vector<std::string_view>& /*paths*/) {
         // The default inner radii come from the survey's spacing, so a given outer list would
         // have nothing known to pair with.
         return options.outer && !options.inner ? "--outer needs --inner" : std::string();
       },
       [&options](const std::vector<std::string_view>& /*paths*/) {
         // Without --inner the radii are not known until the survey is read, so there is nothing
         // to check yet.
         if (!options.inner) return std::string();
         // Built only for the problem text, then dropped. With --inner 1000,6000 --outer 5000,5500
         // each list ascends and passes its own row, but 5500 is not above 6000, which shows only
         // when they are paired.
         std::vector<RadiusPair> pairs;
         return MakeRadiusPairs(*options.inner, options.outer, options.outerRatio, pairs);
       }},
      kOptionHelpNameWidth,
      "Ctrl+C stops the sweep.\n"
      "Exit status: 0 done, 1 the sweep reported an error, 2 bad usage, 130 stopped by "
      "Ctrl+C.\n",
      "POINT_FILE is required"};
  return commandLine;
}

SweepCommand ParseSweepCommandLine(const std::vector<std::string_view>& arguments) {
  // The builder is passed, not a finished table, because the rows hold references into the
  // particular SweepOptions they fill.
  return ParseProgramCommand(&SweepCommandLine, arguments, {&SweepOptions::pointFile});
}
