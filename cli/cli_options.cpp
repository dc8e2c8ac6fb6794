/*
 * Turns the companion's argument list into a CliOptions value. CliOptionTable builds the rows,
 * each with an action that writes into the CliOptions it was built over; CliCommandLine adds the
 * operands, the rules that span two options and the help texts; ParseCommandLine hands that
 * builder and the two operand members to the shared walk. The actions written out here answer with
 * an empty string when the value was taken and with the text of the problem otherwise. Values that
 * depend on the decimal separator or on other files stay as text and are checked later, before the
 * run.
 */
#include "cli/cli_options.h"

#include <cstddef>
#include <utility>

#include "cli/gis_export.h"
#include "options/option_values.h"

namespace {

// A value option whose text, empty or not, goes into `target` as given.
Option GivenTextOption(std::string name, std::string argument, std::string help,
                       std::optional<std::string>& target) {
  // The name can be moved away because this action never refuses a value and so needs no name for
  // a message; FileOption has to keep its own.
  Option option{std::move(name), {}, std::move(argument), std::move(help), nullptr};
  option.apply = [&target](std::string_view value) {
    // Assigning makes the optional present even for an empty text, so --field-radius "" still
    // reaches CheckFieldSettings as given, and does not pass for an option left out.
    target = std::string(value);
    return std::string();
  };
  return option;
}

// A value option whose text goes to the run as given, empty or not: the run's own checks and
// conversions answer it, as they answer the window's fields.
Option FieldOption(std::string name, std::string argument, std::string help, std::string& target) {
  // An empty value replaces the default: --inner "" leaves innerRadius empty, not "1000", and
  // CliHost::FieldText gives the run that empty text.
  return TextOption(std::move(name), std::move(argument), std::move(help), target,
                    /*allowEmpty=*/true);
}

// A value option naming a file; an empty name is refused.
Option FileOption(std::string name, std::string argument, std::string help, std::string& target) {
  // The name is copied, not moved, since the action below captures it for its message; argument
  // and help are used just once.
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  option.apply = [name, &target](std::string_view value) -> std::string {
    // An empty name means "not given" elsewhere, as in the tests of csvFile, stationsFile and
    // gridFile, so accepting one would drop the output without a word. The test comes before the
    // assignment, so a refused value leaves the target as it was.
    if (value.empty()) return name + " needs a file name";
    target = value;
    return {};
  };
  return option;
}

// --crs, --gpkg, --grid and --grid-spacing: the GIS outputs (cli/gis_options.h).
void AddGisOptions(OptionTable& table, GisOptions& gis) {
  // The text is just stored here; PrepareOutputs has GisExport resolve the CRS before the run
  // starts.
  table.push_back(TextOption("--crs", "CRS",
                             "the CRS of x and y: an EPSG code (EPSG:32734 or 32734),\n"
                             "a PROJ string, WKT or a file of one (at most 1 MB),\n"
                             "never a name; a projected CRS in metres (geographic,\n"
                             "geocentric, vertical and compound CRSs are refused);\n"
                             "default: the point file's .prj, as\n"
                             "tovrel-density-import writes it, under the same rules.\n"
                             "The CSV gets its own .prj; the GeoPackage and the grid\n"
                             "carry the CRS",
                             gis.crs));
  table.push_back(FileOption("--gpkg", "FILE",
                             "also write the CSV's rows to FILE as a GeoPackage: one\n"
                             "point layer 'density', every column a typed field\n"
                             "(p_ becomes disk_ and P_ ring_, n disk_n and N ring_n)",
                             gis.gpkgFile));
  // Without --grid-spacing the cell comes from the survey, so CliHost::PointLinesRead refuses a
  // survey whose usable lines share one position, before the result file is opened.
  table.push_back(FileOption("--grid", "FILE.tif",
                             "also write a GeoTIFF of the trusted d (and of rho_field\n"
                             "and bouguer_field where the CSV has them), gridded by\n"
                             "GDAL's inverse distance over the nearest stations;\n"
                             "cells more than 3 station spacings from a station with\n"
                             "a value are nodata",
                             gis.gridFile));
  Option spacing{"--grid-spacing",
                 {},
                 "M",
                 "the grid's cell in metres (default: a round number not\n"
                 "above the station spacing, the median distance from a\n"
                 "station to its nearest)",
                 nullptr};
  spacing.apply = [&gis](std::string_view value) -> std::string {
    // A refused text leaves gridSpacingM absent, and absent means that the cell is derived from
    // the station spacing. A fallback number set here would disable that, as well as the rule that
    // ties the option to --grid.
    if (const std::optional<double> metres = ParseGridSpacing(value)) {
      gis.gridSpacingM = metres;
      return {};
    }
    return "--grid-spacing takes a positive number of metres, not '" + std::string(value) + "'";
  };
  table.push_back(std::move(spacing));
}

}  // namespace

// The actions hold references into `o`, so a table fills just the object it was built over.
// TakeFieldSettings builds one over a scratch CliOptions merely to print the usage text.
OptionTable CliOptionTable(CliOptions& o) {
  OptionTable table;
  table.push_back(
      FieldOption("--inner", "R", "inner radius in metres (default 1000)", o.innerRadius));
  table.push_back(
      FieldOption("--outer", "R", "outer radius in metres (default 5000)", o.outerRadius));
  table.push_back(FieldOption("--min", "N",
                              "minimum count of points in the disk and in the ring\n"
                              "(default 5); a point with fewer gets zeros",
                              o.minCount));

  Option columns{"--columns",
                 {},
                 "LETTERS",
                 "six column letters A-Z of x, y, point, nte, faa and pom\n"
                 "(default ABCDEF)",
                 nullptr};
  // Position in the text picks the quantity and the letter picks the column: ABCDEF stands for 0
  // to 5, so BACDEF would take x from index 1 and y from index 0.
  columns.apply = [&o](std::string_view value) { return ColumnLettersProblem(value, o.columns); };
  table.push_back(std::move(columns));

  Option separator{"--decimal-separator",
                   {},
                   "C",
                   "decimal separator of the point file and of R, '.' or ','\n"
                   "(default: that of the user's locale)",
                   nullptr};
  separator.apply = [&o](std::string_view value) {
    std::string problem = DecimalSeparatorProblem(value);
    // Indexing needs at least one character, so value[0] is read once the check has found no
    // problem. While the optional is absent, the run uses UserDecimalSeparator.
    if (problem.empty()) o.decimalSeparator = value[0];
    return problem;
  };
  table.push_back(std::move(separator));

  // No CSV name does not always mean no rows: when a GIS output wants the table, PrepareOutputs
  // sends them to a rows file in the export's folder.
  table.push_back(FileOption("--csv", "FILE",
                             "also write the results to FILE as CSV, one row per point:\n"
                             "point, x, y, nte, faa, pom, the six means, d, n, N,\n"
                             "passed (1 or 0), se_d, the standard error of d, and\n"
                             "status: ok, below_minimum or undefined",
                             o.csvFile));
  // The map is read in PrepareOutputs, so a bad one ends the program before the run has written
  // anything.
  table.push_back(FileOption("--stations", "MAP",
                             "with --csv or --gpkg: a station column after point,\n"
                             "holding the station's name for the point number from\n"
                             "MAP, a CSV with the columns point and station (as\n"
                             "tovrel-density-import writes it), each row with as\n"
                             "many fields as the header; blanks around a point\n"
                             "number are not part of it",
                             o.stationsFile));
  table.push_back(ChoiceOption("--engine", "E",
                               "how each point's neighbours are found: 'index' (default),\n"
                               "a point index in memory on every core, or 'sqlite', one\n"
                               "query of the point table per point; same results",
                               "index", "sqlite", [&o](bool index) {
                                 o.engine = index ? DensityEngine::kIndex : DensityEngine::kSqlite;
                               }));
  // The action gets true for the first word, hence the negation: "stop" gives skipUndefined =
  // false, which is also the default in CliOptions. Swapping the two words would reverse the
  // meaning.
  table.push_back(ChoiceOption("--undefined", "stop|skip",
                               "a point whose d is undefined (a division by zero, an\n"
                               "invalid operation or an overflow, as where disk and ring\n"
                               "have the same mean nte): 'stop' (default) ends the run\n"
                               "there; 'skip' writes it with zeros like a point below its\n"
                               "minimum, counts it in the summary and goes on",
                               "stop", "skip", [&o](bool stop) { o.skipUndefined = !stop; }));

  // The field's numbers are checked with the run's decimal separator once the whole line is read
  // (CheckFieldSettings), as the separator may come after them.
  table.push_back(GivenTextOption("--field-radius", "R",
                                  "a density field: every station's local density, the\n"
                                  "weighted median of the trusted d within R metres (R at\n"
                                  "most 20000000, half the Earth's circumference; those\n"
                                  "of lopsided windows, near the survey's edges, left out)\n"
                                  "shrunk toward the reference density by how much the local\n"
                                  "densities vary beyond their noise, and the Bouguer anomaly\n"
                                  "faa - pom - rho * nte with it and with the reference\n"
                                  "density; with --csv the columns rho_field, rho_field_se,\n"
                                  "rho_field_n, bouguer_reference, bouguer_field and\n"
                                  "field_note follow status",
                                  o.fieldRadius));
  // Leave this absent when not given: a default filled in here would replace the survey's own
  // weighted median.
  table.push_back(GivenTextOption("--reference-density", "RHO",
                                  "with --field-radius: the reference density of\n"
                                  "bouguer_reference in g/cm3, 1.5 to 3.4 (default: the\n"
                                  "trusted points' weighted median, printed in the summary)",
                                  o.referenceDensity));
  // The decimal point is fixed for this option, so its numbers can be converted at once, whatever
  // --decimal-separator says. The limits also go to SummaryLine, so they matter without
  // --field-radius too.
  table.push_back(NumberRangeOption("--density-range",
                                    "the densities rocks can have, in g/cm3 with '.' as the\n"
                                    "decimal point (default 1.5,3.4): a field value beyond is\n"
                                    "no density, its rho_field and bouguer_field left empty\n"
                                    "and field_note \"outside rock range\"; a station more than\n"
                                    "20 % of whose trusted estimates lie beyond takes the\n"
                                    "reference density (field_note \"near values outside rock\n"
                                    "range\")",
                                    o.rockLow, o.rockHigh));

  AddGisOptions(table, o.gis);

  table.push_back(QuietOption(o.quiet));
  // The times are printed after RunWithHost succeeds; a run that it ends with an error or a stop
  // prints none.
  table.push_back(FlagOption("--phase-times",
                             "after the run, the wall time of each of its phases\n"
                             "on standard error",
                             o.phaseTimes));
  return table;
}

// The rules are lambdas that read `options` when called, not while this is built, when the options
// may still hold their defaults.
ProgramCommandLine CliCommandLine(CliOptions& options) {
  ProgramCommandLine commandLine{
      kCliProgramName,
      "POINT_FILE RESULT_FILE",
      2,
      2,
      "Estimates the reduction density d of a gravity survey point by point: for every point\n"
      "of POINT_FILE it averages nte, faa and pom over the points of a disk (up to the inner\n"
      "radius) and of a ring (beyond it, up to the outer radius), and writes the means, d and\n"
      "the two counts to RESULT_FILE, one fixed-width line per point.\n",
      CliOptionTable(options),
      {[&options](const std::vector<std::string_view>& /*paths*/) {
         // Presence is tested, not the value: --grid-spacing 500 alone is refused, and adding
         // --grid FILE.tif satisfies the rule.
         return options.gis.gridSpacingM && options.gis.gridFile.empty()
                    ? "--grid-spacing sets the cells of --grid and needs it"
                    : std::string();
       },
       [&options](const std::vector<std::string_view>& /*paths*/) {
         // --grid alone does not satisfy this rule, so --stations MAP --grid FILE.tif is still
         // refused: station names go into rows, and a grid has none.
         return !options.stationsFile.empty() && options.csvFile.empty() &&
                        options.gis.gpkgFile.empty()
                    ? "--stations names the stations of the CSV and needs --csv or --gpkg"
                    : std::string();
       }},
      kOptionHelpNameWidth,
      "Ctrl+C stops the run after the line of the point being handled.\n"
      "Exit status: 0 done, 1 the run reported an error, 2 bad usage, 130 stopped by Ctrl+C.\n",
      // Both operands are named when either is missing.
      "POINT_FILE and RESULT_FILE are required"};
  return commandLine;
}

CliCommand ParseCommandLine(const std::vector<std::string_view>& arguments) {
  // The builder is passed, not a finished command line, because the rows must be bound to the
  // CliOptions being filled. The member pointers follow the order of the operands; swapped, the
  // run would read the result path and write to the survey's file.
  return ParseProgramCommand(&CliCommandLine, arguments,
                             {&CliOptions::pointFile, &CliOptions::resultFile});
}
