/*
 * Describes the import program's command line in one place, for parsing and for help alike.
 * ImportOptionTable pairs each option's name and help with a setter that writes into an
 * ImportOptions held by reference; ImportCommandLine adds the operands, the prose and a check of
 * the options against one another. ParseImportCommandLine hands that description to the shared
 * parser, and ImportUsageText prints it, so an option added to the table appears in both. The
 * options object must outlive a table or command line built on it.
 */
#include "import/import_options.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>

#include "import/survey_projection.h"
#include "import/table_encoding.h"
#include "import/table_reader.h"
#include "import/terrain_options.h"

namespace {

// What is wrong with the combination of options; empty when they go together.
std::string CombinationProblem(const ImportOptions& o) {
  // An option counts as given when its text is not empty. --lat alone does not mark the geographic
  // form, because it may also accompany --x and --y as the latitude for --gravity.
  const bool projected = !o.x.empty() || !o.y.empty();
  const bool geographic = !o.lon.empty();
  // The order of the checks matters: the first few settle which coordinate form is in use, and the
  // later ones rely on that to give a more specific message.
  if (projected && geographic) return "give either --x and --y or --lon and --lat, not both";
  if (projected && (o.x.empty() || o.y.empty())) return "--x and --y go together";
  if (!projected && !geographic) {
    // Reached with no --x, --y or --lon; a lone --lat gets its own message, as it fits either
    // form.
    return o.lat.empty() ? "the coordinates are needed: --x and --y, or --lon and --lat"
                         : "--lat needs --lon (or --x and --y, with --lat for the latitude only)";
  }
  if (geographic && o.lat.empty()) return "--lon and --lat go together";
  if (geographic && o.crsTo.empty()) {
    return "--lon and --lat need --crs-to, the projected CRS of the point file (an EPSG code, "
           "'utm', 'tmerc' or a PROJ string)";
  }
  // 'utm' and 'tmerc' are matched as exact texts; another value passes here, whether or not it
  // names a usable CRS.
  if (projected && (o.crsTo == kUtmCrsTo || o.crsTo == kTmercCrsTo)) {
    return "--crs-to " + o.crsTo + " goes with --lon and --lat";
  }
  // The reverse, --crs-from without --crs-to, is allowed: it names the CRS of x and y without
  // asking for another.
  if (projected && !o.crsTo.empty() && o.crsFrom.empty()) {
    return "--crs-to with --x and --y needs --crs-from, the CRS of x and y";
  }
  // This check and the next leave exactly one source of the free-air anomaly.
  if (!o.faa.empty() && !o.gravity.empty()) return "give either --faa or --gravity, not both";
  if (o.faa.empty() && o.gravity.empty())
    return "the free-air anomaly is needed: --faa, or --gravity with --height";
  if (!o.gravity.empty() && o.height.empty()) return "--gravity needs --height";
  // Only --x and --y can fail here: the geographic form without --lat was refused above.
  if (!o.gravity.empty() && o.lat.empty() && o.crsFrom.empty()) {
    return "--gravity with --x and --y needs the latitude: --lat, or --crs-from, the CRS of x and "
           "y";
  }
  if (o.nte.empty() && o.height.empty()) return "nte is needed: --nte, or --height";
  // Reached without a height only when --nte is given, since the check above has caught the rest.
  if (!o.dem.empty() && o.height.empty()) return "--dem needs --height, the stations' heights";
  if (!o.dem.empty() && !o.nte.empty()) return "give either --dem or --nte, not both";
  if (o.dem.empty() && !o.demCrs.empty()) return "--dem-crs goes with --dem";
  if (!o.station.empty() && !o.point.empty()) return "give either --station or --point, not both";
  // --point does not count here: the map is written for station names or for --dem.
  if (!o.stationsOut.empty() && o.station.empty() && o.dem.empty()) {
    return "--stations-out goes with --station or --dem";
  }
  return {};
}

// The help of an option fits beside the name column of OptionHelpText (26 characters) on a line
// of 79; the prose of --help fits on one of 79.
constexpr std::size_t kOptionHelpWidth = 53;
constexpr std::size_t kHelpWidth = 79;

// `text` with its spaces turned into line ends where a line would grow beyond `width`.
std::string Wrapped(std::string_view text, std::size_t width) {
  std::string wrapped;
  // The offset in `wrapped` where the current line begins, so wrapped.size() - lineStart is the
  // line's length in bytes. A character such as the degree sign takes two bytes in UTF-8, and a
  // line holding it may break a little early.
  std::size_t lineStart = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string_view word =
        text.substr(at, space == std::string_view::npos ? text.npos : space - at);
    // The 1 is the space before the word. At width 10, 'alpha beta gamma' keeps 5 + 1 + 4 = 10 on
    // the first line, and gamma, which would make 16, starts the next. The first condition leaves
    // a word longer than the width whole on a line of its own, with no empty line before it.
    if (wrapped.size() > lineStart && wrapped.size() - lineStart + 1 + word.size() > width) {
      wrapped += '\n';
      lineStart = wrapped.size();
    } else if (wrapped.size() > lineStart) {
      wrapped += ' ';
    }
    wrapped += word;
    // npos + 1 wraps round to 0, so without this break the last word would lead back to the start
    // of the text for ever.
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  return wrapped;
}

// The value is stored as it stands: whether the table has such a column cannot be known before its
// header is read.
Option ColumnOption(std::string name, std::string help, std::string& target) {
  return TextOption(std::move(name), "COL", std::move(help), target);
}

}  // namespace

OptionTable ImportOptionTable(ImportOptions& o) {
  // The limits in the help are printed from the constants, so that changing a constant changes the
  // text with it.
  char bound[32];
  std::snprintf(bound, sizeof bound, "%g", kPlausibleFaaMgal);
  char utmLimit[16], tmercLimit[16];
  // The limit is a fraction: 0.004 would print as 0.4%.
  std::snprintf(utmLimit, sizeof utmLimit, "%g%%", 100 * kUtmScaleErrorLimit);
  std::snprintf(tmercLimit, sizeof tmercLimit, "%g%%", 100 * kTmercScaleErrorLimit);
  OptionTable table{
      ColumnOption("--x", "projected x (easting) in metres, written as it is", o.x),
      ColumnOption("--y", "projected y (northing) in metres, written as it is", o.y),
      ColumnOption("--lon",
                   "longitude in degrees (-180 to 180), projected with PROJ into the CRS of "
                   "--crs-to",
                   o.lon),
      ColumnOption("--lat",
                   "latitude in degrees (-90 to 90); with --x and --y only the latitude of "
                   "--gravity",
                   o.lat),
      TextOption("--crs-to", "CRS",
                 std::string("the projected CRS of the point file: an EPSG code (EPSG:32734 or "
                             "32734), 'utm' for the WGS 84 UTM zone of the survey's centre (the "
                             "zone chosen is reported; refused when the survey's scale error "
                             "there would exceed ") +
                     utmLimit +
                     "), 'tmerc' for a transverse Mercator on WGS 84 on the survey's own central "
                     "meridian and middle latitude in whole degrees, named as 'Transverse "
                     "Mercator 22°E 26°S, WGS 84' (refused beyond a scale error of " +
                     tmercLimit +
                     "), or a PROJ string such as \"+proj=tmerc +lon_0=22 +datum=WGS84 "
                     "+units=m\"; it must be projected, in metres (a geographic, geocentric, vertical or "
                     "compound CRS, or one in feet, is refused)",
                 o.crsTo),
      TextOption("--crs-from", "CRS",
                 "the CRS of the coordinate columns, geographic or projected (default EPSG:4326, "
                 "WGS 84 longitude and latitude): an EPSG code, a PROJ string or WKT, never a "
                 "name; with --x and --y it also gives the latitude of a station for --gravity; "
                 "--x and --y in a geographic CRS need --crs-to, and without --crs-to it must be "
                 "projected in metres",
                 o.crsFrom),
      ColumnOption("--faa", "the free-air anomaly, mGal", o.faa),
      ColumnOption("--gravity",
                   "observed gravity, mGal; with --height the free-air anomaly is g - gamma + "
                   "0.3086 h, gamma the GRS80 normal gravity by Somigliana's formula at the "
                   "station's latitude",
                   o.gravity),
      ColumnOption("--height", "height above sea level, metres", o.height),
      ColumnOption("--nte",
                   "the terrain effect of unit density, mGal per g/cm3; without it nte is the "
                   "Bouguer slab of the height, 2 pi G h with G = 6.674e-11 m3/(kg s2): 0.041934 "
                   "h mGal per g/cm3",
                   o.nte),
      ColumnOption("--pom", "pom, mGal (default 0 for every station)", o.pom),
      ColumnOption("--station",
                   "station names (any text): the points are numbered 1 to N in the order of the "
                   "table, and a station map is written",
                   o.station),
      TextOption("--stations-out", "FILE",
                 "the station map (default: POINT_FILE with its extension replaced by "
                 "_stations.csv); CSV after RFC 4180 with CR LF line ends and the columns point, "
                 "station, the coordinate columns of TABLE as they were written there, "
                 "same_xy_as (the point number of the first station with the same x and y, for "
                 "each later one) and readings (how many rows --repeats mean averaged into the "
                 "point); with --dem it is written also without --station, with the terrain's "
                 "columns after these",
                 o.stationsOut),
      ColumnOption("--point",
                   "integer point numbers (an optional sign and digits, at most 2^53); without "
                   "--station and --point a point's number is that of its data row in the table "
                   "(the first row after the header is 1; blank lines are no rows), so rows left "
                   "out leave gaps, and a group that --repeats mean averages has the number of "
                   "its first row",
                   o.point),
      ChoiceOption("--decimal-separator", "C",
                   "the decimal mark of the table's numbers, '.' (the default) or ','", ".", ",",
                   [&o](bool point) { o.decimalSeparator = point ? '.' : ','; }),
      {"--encoding",
       {},
       "NAME",
       "the character encoding of the table, 'utf-8' or 'windows-1252' (also 'cp1252'); without "
       "it a table that is not valid UTF-8 is read as Windows-1252 and the report says so, and a "
       "UTF-16 table is refused; everything written is UTF-8",
       [&o](std::string_view value) -> std::string {
         // A setter returns the complaint to show, or an empty text when it accepts the value. The
         // canonical name is stored, so both spellings of Windows-1252 end up the same; an unknown
         // name comes back empty and is refused.
         o.encoding = CanonicalEncodingName(value);
         if (o.encoding.empty()) {
           return "--encoding takes 'utf-8' or 'windows-1252', not '" + std::string(value) + "'";
         }
         return {};
       }},
      {"--separator",
       {},
       "SEP",
       "what separates the table's fields: 'comma', 'semicolon', 'tab' or 'blank' (runs of "
       "spaces and tabs); by default the comma, semicolon or tab that the header line holds most "
       "often outside quotes, else blanks",
       [&o](std::string_view value) -> std::string {
         // Only the name is checked here; it is kept as text rather than as the delimiter it
         // names.
         if (!DelimiterNamed(value)) {
           return "--separator takes 'comma', 'semicolon', 'tab' or 'blank', not '" +
                  std::string(value) + "'";
         }
         o.separator = value;
         return {};
       }},
      {"--missing",
       {},
       "LIST",
       "comma-separated texts that stand for a missing value in the table, such as NA,-,-9999,* "
       "(an empty field is always missing); a number among them stands for every field of its "
       "value (-9999 also for -9999.0, -9999.00 and -9.999e3), any other text for a field of "
       "that very text; a row with one in a chosen column is left out and reported as missing",
       [&o](std::string_view value) -> std::string {
         // A second --missing replaces the first list instead of adding to it.
         o.missing.clear();
         while (!value.empty()) {
           const std::size_t comma = value.find(',');
           const std::string_view item = value.substr(0, comma);
           // Empty items are dropped: 'NA,,-' gives NA and -. The line after removes the item with
           // its comma, or all that is left when there is no comma, which ends the loop.
           if (!item.empty()) o.missing.emplace_back(item);
           value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
         }
         // Reached with an empty value or with commas alone.
         if (o.missing.empty()) return "--missing needs at least one text";
         return {};
       }},
      FlagOption("--keep-implausible",
                 std::string("keep the rows whose free-air anomaly lies more than ") + bound +
                     " mGal from zero (left out and reported otherwise; when more than 1 in 100 rows is, nothing is written)",
                 o.keepImplausible),
      ChoiceOption(
          "--repeats", "HOW",
          "stations that share x and y: 'keep' (the default) writes each reading as a point, "
          "'mean' writes one point per group with the mean of its nte, faa and pom and reports "
          "the spread of faa",
          "keep", "mean", [&o](bool keep) {
            // ChoiceOption reports whether the first of its two words was chosen, here 'keep'.
            o.repeats = keep ? RepeatedStations::kKeep : RepeatedStations::kMean;
          }),
  };
  // Comes before the wrapping loop, so that the terrain options' help is wrapped with the rest. An
  // option added after the loop would keep its help on one long line.
  AddTerrainOptions(table, o);
  for (Option& option : table) option.help = Wrapped(option.help, kOptionHelpWidth);
  return table;
}

ImportCommand ParseImportCommandLine(const std::vector<std::string_view>& arguments) {
  // ImportCommandLine is passed as a function: a description can only be built around an options
  // object, whose reference its setters hold. The two members take the operands in the order of
  // the usage text, TABLE then POINT_FILE.
  return ParseProgramCommand(&ImportCommandLine, arguments,
                             {&ImportOptions::table, &ImportOptions::pointFile});
}

std::string DefaultStationMapName(std::string_view pointFile) {
  std::filesystem::path path{std::string(pointFile)};
  // Only the last extension goes: 'survey.v2.txt' becomes 'survey.v2_stations.csv', and
  // 'out/points' becomes 'out/points_stations.csv'. The folder is kept, so the map lands beside
  // the point file.
  path.replace_extension();
  return path.string() + "_stations.csv";
}

// The result refers to `options`, in the setters and in the check, so it must not outlive that
// object. Building it changes no option.
ProgramCommandLine ImportCommandLine(ImportOptions& options) {
  char bound[32];
  std::snprintf(bound, sizeof bound, "%g", kPlausibleFaaMgal);
  // Paragraphs are wrapped one at a time, because Wrapped counts a line end inside its input as an
  // ordinary character. The extra line end added between two calls makes the blank line.
  const auto paragraph = [](std::string_view text) { return Wrapped(text, kHelpWidth) + "\n"; };
  ProgramCommandLine commandLine{
      kImportProgramName,
      "TABLE POINT_FILE",
      2,
      2,
      paragraph("Turns a table of gravity stations into the point file of tovrel-density and "
                "tovrel-density-cli: a header line 'x y point nte faa pom', then one line per "
                "station with x and y in metres, the point number, nte, faa and pom, "
                "blank-separated with '.' decimals and as many digits as each number needs to be "
                "read back exactly.") +
          "\n" +
          paragraph(
              "TABLE is CSV (comma, semicolon or tab, as its header line shows; RFC 4180 quoting; "
              "UTF-8, a byte order mark allowed, or Windows-1252, see --encoding) or a table of "
              "blank-separated columns, with a header row. COL is a column's name in the header (any case; two columns whose "
              "names differ only in case are refused as ambiguous) or its number, counting from "
              "1. A number in the table is read strictly: an optional sign, digits with at most "
              "one decimal mark, an optional exponent with digits, and nothing else in the field but "
              "spaces and tabs around it, which are not part of the number (' 5' and '5 ' are 5; "
              "'.', '-.', '1e', 'inf', 'nan', '1 000' are not numbers). Every row has as many "
              "fields as the header."),
      ImportOptionTable(options),
      {[&options](const std::vector<std::string_view>& /*paths*/) {
        // Runs on the options as they are when it is called, so it sees what the setters wrote
        // after this description was built. It weighs option against option only; the operands'
        // paths are not looked at.
        return CombinationProblem(options);
      }},
      kOptionHelpNameWidth,
      paragraph(
          "A row is left out, and reported with its line, when a chosen field is missing "
          "(empty or one of --missing), is not a number, is not an integer (--point), has a "
          "longitude outside -180 to 180 or a latitude outside -90 to 90, lies outside the "
          "projection, is malformed (more or fewer fields than the header, as an unquoted "
          "decimal comma in a comma-separated table makes, text after a closing quote, a quote "
          "inside an unquoted field), or has a free-air anomaly more than " +
          std::string(bound) +
          " mGal from zero: Earth's free-air anomalies stay within a few hundred mGal, so "
          "such a value comes from longitude and latitude swapped, heights in feet, gravity "
          "in another unit than mGal, or a placeholder such as -9999 read as a value (unless "
          "--keep-implausible).") +
          "\n" +
          paragraph(
              "Standard error reports the rows read, the encoding when the table is not UTF-8, "
              "the UTM zone chosen or the transverse Mercator made with its largest scale error, "
              "the rows left out with the first reasons, the stations that share x and y, the "
              "first groups with their lines (the density run keeps only the first of each x and "
              "y in the disks and rings; each still gets its result line; the station map lists "
              "them all), with --dem the DEM, the terrain effect's time, nte against the slab, the "
              "station heights against the DEM and the stations with sea within the radius, then "
              "the files written, the CRS written beside the point file, and the station spacing "
              "(the median distance to the nearest station), from which tovrel-density-sweep "
              "takes its radii. The point file and the station map are both written or "
              "neither.") +
          "\n" +
          paragraph(
              "Exit status: 0 done, 1 an error (unreadable table, no usable row, a file that "
              "cannot be written, a DEM that cannot be used), 2 bad usage (an unknown option or "
              "column, an ambiguous column, a CRS that PROJ does not know or that does not fit, a "
              "survey too wide for 'utm' or 'tmerc', an output that names the table or another "
              "output), 130 stopped by Ctrl+C (nothing written)."),
      // Both operands are named when either is missing.
      "TABLE and POINT_FILE are required",
      "(--x COL --y COL | --lon COL --lat COL --crs-to CRS) (--faa COL | --gravity COL --height "
      "COL) [--nte COL] [--pom COL] [--station COL | --point COL] [options]"};
  return commandLine;
}

std::string ImportUsageText() {
  // A default object for the setters to refer to; no argument is parsed, so it stays untouched. It
  // has to live until the text is made.
  ImportOptions ignored;
  return ProgramUsageText(ImportCommandLine(ignored));
}
