#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/table_reader.h"

// What the import dialog asks of tovrel-density-import, and the importer's command line made of
// it: the dialog runs the importer's own code with these arguments, so its rules and messages are
// the program's. No toolkit here.

// The CRS of the point file.
enum class ImportTarget {
  kUtm,       // the WGS 84 UTM zone of the survey's centre
  kTmerc,     // the survey's own transverse Mercator
  kCrsText,   // an EPSG code or PROJ text, in `crsText`
  kAsTheyAre  // x and y as the table has them (projected coordinates only)
};

struct ImportChoices {
  std::string table;
  std::string pointFile;
  bool geographic = true;  // longitude and latitude; x and y otherwise
  // The chosen columns by their header names; empty for none.
  std::string lon, lat, x, y, height, gravity, faa, nte, pom, station;
  std::string crsFrom;  // the CRS of the coordinate columns; empty for the importer's default
  ImportTarget target = ImportTarget::kUtm;
  std::string crsText;
  char decimalSeparator = '.';
  std::string separator;  // "comma", "semicolon", "tab" or "blank"; empty for the header's own
  std::string encoding;   // "utf-8" or "windows-1252"; empty to let the importer tell
  std::string missing;    // comma-separated placeholders; empty for none
  bool meanRepeats = false;
  std::string dem;            // empty for none
  std::string terrainRadius;  // metres, as typed; empty for the importer's default
};

// The importer's arguments (without the program name) for `choices`.
std::vector<std::string> ImportArguments(const ImportChoices& choices);

// Whether the point file can get `target` from coordinates of that kind: the survey's own
// transverse Mercator and its UTM zone are made from longitude and latitude, and x and y stay as
// they are only when they are x and y.
bool TargetFits(ImportTarget target, bool geographic);

// The importer's report as the dialog shows it: its own lines, without the usage lines that
// follow a wrong choice on its command line (the synopsis and "Try '... --help'"), which speak of a
// terminal the dialog has not.
std::string DialogReport(std::string_view report);
// The line of `report` (as DialogReport gives it) that says why the import ended: the importer's
// last line of its own ("tovrel-density-import: ..."), else the last line.
std::string ImportReason(std::string_view report);

// The start of a station table as the importer will read it.
struct TablePreview {
  TableDelimiter delimiter = TableDelimiter::kComma;
  char decimalSeparator = '.';  // ',' when the numbers are written with a decimal comma
  bool utf8 = true;             // false: the bytes are not UTF-8 (Windows-1252, most likely)
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // Why the table cannot be read, empty when it can; the header line's columns are still given
  // where that line can be read.
  std::string problem;
};

// At most `rows` rows of the table whose first bytes are `start`, its fields separated by
// `delimiter` when given, else by the one its header line shows.
TablePreview PreviewTable(std::string_view start, std::size_t rows,
                          std::optional<TableDelimiter> delimiter = std::nullopt);

// The header name that most likely holds `quantity` ("lon", "lat", "x", "y", "height", "gravity",
// "faa", "nte", "pom", "station"), by the usual names of such columns; empty when none does.
std::string GuessColumn(const std::vector<std::string>& header, std::string_view quantity);
