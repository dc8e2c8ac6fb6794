/*
 * Turns the dialog's choices into the importer's argument list, and reads a table's first bytes
 * and the importer's report for what the dialog shows. PreviewTable judges the encoding, cuts the
 * sample after the wanted rows and has ReadTable parse it; GuessColumn then works on the header
 * that comes back. A finished report passes through DialogReport first and ImportReason second. No
 * state is kept between calls, but several helpers pass views into their input, which must outlive
 * them.
 */
#include "app/import_choices.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "import/import_options.h"

namespace {

// An empty value drops the option together with its value, which leaves the importer to its own
// default.
void Add(std::vector<std::string>& arguments, const char* option, const std::string& value) {
  if (value.empty()) return;
  arguments.emplace_back(option);
  arguments.push_back(value);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, and a byte of a UTF-8 name above 0x7F is negative
  // where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Whether `bytes` is well-formed UTF-8, a sequence cut at the end of the sample aside.
bool LooksLikeUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits give the sequence's length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte such as 0xA9 in this place matches no pattern and gives 0.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= bytes.size()) return true;
      // Continuation bytes have the form 10xxxxxx. In Windows-1252 text 0xE9 followed by a plain
      // letter fails here, since 0xE9 announces three bytes.
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2) return false;
    }
    i += length;
  }
  return true;
}

// "12,5" or "-0,031": a number written with a decimal comma.
bool DecimalCommaNumber(std::string_view field) {
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) field.remove_prefix(1);
  const std::size_t comma = field.find(',');
  // A digit must stand on both sides: ",5", "-,5" and "12," are refused.
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == field.size()) return false;
  // A second comma rules the field out, so "1,234,567" does not count as a decimal comma;
  // "1.234,5" fails on its point.
  return std::all_of(
             field.begin(), field.end(),
             [](char c) { return c == ',' || std::isdigit(static_cast<unsigned char>(c)); }) &&
         field.find(',', comma + 1) == std::string_view::npos;
}

}  // namespace

std::vector<std::string> ImportArguments(const ImportChoices& c) {
  std::vector<std::string> arguments;
  if (c.geographic) {
    Add(arguments, "--lon", c.lon);
    Add(arguments, "--lat", c.lat);
  } else {
    Add(arguments, "--x", c.x);
    Add(arguments, "--y", c.y);
    // The latitude column goes along with x and y as well, which is why the dialog leaves its box
    // enabled for both kinds of coordinates.
    Add(arguments, "--lat", c.lat);
  }
  Add(arguments, "--crs-from", c.crsFrom);
  switch (c.target) {
    case ImportTarget::kUtm:
      Add(arguments, "--crs-to", "utm");
      break;
    case ImportTarget::kTmerc:
      Add(arguments, "--crs-to", "tmerc");
      break;
    case ImportTarget::kCrsText:
      Add(arguments, "--crs-to", c.crsText);
      break;
    case ImportTarget::kAsTheyAre:
      break;
  }
  Add(arguments, "--height", c.height);
  Add(arguments, "--gravity", c.gravity);
  Add(arguments, "--faa", c.faa);
  Add(arguments, "--nte", c.nte);
  Add(arguments, "--pom", c.pom);
  Add(arguments, "--station", c.station);
  Add(arguments, "--separator", c.separator);
  if (c.decimalSeparator != '.')
    Add(arguments, "--decimal-separator", std::string(1, c.decimalSeparator));
  Add(arguments, "--encoding", c.encoding);
  Add(arguments, "--missing", c.missing);
  if (c.meanRepeats) Add(arguments, "--repeats", "mean");
  // A radius typed without a DEM is dropped here.
  if (!c.dem.empty()) {
    Add(arguments, "--dem", c.dem);
    Add(arguments, "--terrain-radius", c.terrainRadius);
  }
  // The two paths are positional, table first. They bypass Add so that an empty one still holds
  // its place.
  arguments.push_back(c.table);
  arguments.push_back(c.pointFile);
  return arguments;
}

bool TargetFits(ImportTarget target, bool geographic) {
  switch (target) {
    case ImportTarget::kUtm:
    case ImportTarget::kTmerc:
      return geographic;
    case ImportTarget::kCrsText:
      return true;
    case ImportTarget::kAsTheyAre:
      return !geographic;
  }
  // Reached only by a value outside the enum, such as a cast of a combo box's index -1.
  return false;
}

namespace {

// Splits at '\n' into views of `text`. "a\nb\n" gives two lines, since the final newline opens no
// empty third one; a '\r' stays at the end of its line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string DialogReport(std::string_view report) {
  // The usage lines are the importer's own text, so they are recognised by it, not by a copy.
  const std::string usage = ImportUsageText();
  // These views point into `usage`, so that string has to stay a named local.
  const std::vector<std::string_view> usageLines = Lines(usage);
  std::string shown;
  for (const std::string_view line : Lines(report)) {
    if (std::find(usageLines.begin(), usageLines.end(), line) != usageLines.end()) continue;
    shown.append(line);
    shown += '\n';
  }
  // The loop ends each kept line with a newline. The last one is taken back when the report itself
  // had none at its end.
  if (!report.ends_with('\n') && !shown.empty()) shown.pop_back();
  return shown;
}

std::string ImportReason(std::string_view report) {
  const std::string prefix = std::string(kImportProgramName) + ": ";
  std::vector<std::string_view> lines = Lines(report);
  // Blank lines at the end would otherwise be the answer when no line carries the program's
  // prefix.
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string_view::npos) {
    lines.pop_back();
  }
  // Searches from the back, so of several prefixed lines the last is returned, prefix included.
  const auto own = std::find_if(lines.rbegin(), lines.rend(), [&](std::string_view line) {
    return line.starts_with(prefix);
  });
  if (own != lines.rend()) return std::string(*own);
  return lines.empty() ? std::string() : std::string(lines.back());
}

TablePreview PreviewTable(std::string_view start, std::size_t rows,
                          std::optional<TableDelimiter> delimiter) {
  TablePreview preview;
  preview.utf8 = LooksLikeUtf8(start);
  // Whole lines only: the sample may end inside one.
  std::string_view lines = start;
  // Counts line ends, the header's among them: for 20 rows the loop stops after the 21st.
  std::size_t kept = 0;
  std::size_t end = 0;
  while (kept <= rows) {
    const std::size_t next = lines.find_first_of("\r\n", end);
    if (next == std::string_view::npos) {
      end = lines.size();
      break;
    }
    end = next + 1;
    // "\r\n" is one line end; counted as two it would halve the rows shown.
    if (lines[next] == '\r' && end < lines.size() && lines[end] == '\n') ++end;
    ++kept;
  }
  lines = lines.substr(0, end);
  const std::string_view headerLine = lines.substr(0, lines.find_first_of("\r\n"));
  try {
    Table table = ReadTable(lines, delimiter);
    preview.delimiter = table.delimiter;
    preview.header = std::move(table.header);
    for (TableRow& row : table.rows) {
      if (preview.rows.size() == rows) break;
      preview.rows.push_back(std::move(row.fields));
    }
  } catch (const TableError& error) {
    // No parsed table is there to name its delimiter, so the caller's choice stands, or else what
    // the header line suggests.
    preview.delimiter = delimiter.value_or(DetectDelimiter(headerLine));
    preview.problem = error.what();
    // The header alone, where it can be read, still offers its columns.
    try {
      preview.header = ReadTable(headerLine, delimiter).header;
    } catch (const TableError&) {
    }
    return preview;
  }
  // In a comma-separated table "12,5" has already been split into two fields, so the search would
  // mean nothing there. Elsewhere a single such field among the kept rows decides.
  if (preview.delimiter != TableDelimiter::kComma) {
    for (const auto& row : preview.rows) {
      if (std::any_of(row.begin(), row.end(),
                      [](const std::string& f) { return DecimalCommaNumber(f); })) {
        preview.decimalSeparator = ',';
        break;
      }
    }
  }
  return preview;
}

std::string GuessColumn(const std::vector<std::string>& header, std::string_view quantity) {
  struct Names {
    std::string_view quantity;
    std::initializer_list<std::string_view> exact;
    std::initializer_list<std::string_view> starts;
  };
  static const Names kNames[] = {
      {"lon", {"lon", "long", "lng"}, {"longitude", "lon_", "long_"}},
      {"lat", {"lat"}, {"latitude", "lat_"}},
      {"x", {"x", "e", "east"}, {"easting", "x_"}},
      {"y", {"y", "n", "north"}, {"northing", "y_"}},
      {"height", {"h", "z", "elev", "alt"}, {"height", "elevation", "altitude", "elev_", "alt_"}},
      {"gravity", {"g", "gobs", "g_obs"}, {"gravity", "observed_gravity", "g_obs", "gobs"}},
      {"faa", {"faa", "fa"}, {"faa", "free_air", "freeair", "free-air"}},
      {"nte", {"nte"}, {"nte", "terrain"}},
      {"pom", {"pom"}, {"pom"}},
      {"station", {"station", "name", "id", "stn"}, {"station", "stn_"}},
  };
  // Whole names are tried over all columns before any prefix is. For "x" and the header "x_err",
  // "x" the first pass finds "x"; trying prefixes at once would have taken "x_err". Within a pass
  // the leftmost column wins.
  for (const Names& names : kNames) {
    if (names.quantity != quantity) continue;
    for (const std::string& column : header) {
      const std::string lower = Lower(column);
      if (std::find(names.exact.begin(), names.exact.end(), lower) != names.exact.end()) {
        // The name goes back in the header's own spelling, because the caller looks it up among
        // the header's names.
        return column;
      }
    }
    for (const std::string& column : header) {
      const std::string lower = Lower(column);
      for (std::string_view start : names.starts) {
        if (lower.starts_with(start)) return column;
      }
    }
  }
  return {};
}
