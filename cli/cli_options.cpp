#include "cli/cli_options.h"

#include <cstddef>

namespace {

// An option that takes a value: its name and where the value goes.
struct ValueOption {
  std::string_view name;
  enum Kind {
    Inner,
    Outer,
    Min,
    Columns,
    Separator,
    Csv,
    Engine,
    Undefined,
    Stations,
    FieldRadius,
    ReferenceDensity
  } kind;
};

constexpr ValueOption kValueOptions[] = {
    {"--inner", ValueOption::Inner},
    {"--outer", ValueOption::Outer},
    {"--min", ValueOption::Min},
    {"--columns", ValueOption::Columns},
    {"--decimal-separator", ValueOption::Separator},
    {"--csv", ValueOption::Csv},
    {"--engine", ValueOption::Engine},
    {"--undefined", ValueOption::Undefined},
    {"--stations", ValueOption::Stations},
    {"--field-radius", ValueOption::FieldRadius},
    {"--reference-density", ValueOption::ReferenceDensity},
};

// A decimal separator is one printable ASCII character that cannot be part of a number otherwise.
bool IsUsableSeparator(std::string_view text) {
  if (text.size() != 1) return false;
  const char c = text[0];
  if (c <= ' ' || c > '~') return false;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
  return c != '+' && c != '-';
}

// Sets the option's value; returns the problem with it, or an empty text.
std::string ApplyValue(ValueOption::Kind kind, std::string_view value, CliOptions& options) {
  switch (kind) {
    case ValueOption::Inner:
      options.innerRadius = value;
      return {};
    case ValueOption::Outer:
      options.outerRadius = value;
      return {};
    case ValueOption::Min:
      options.minCount = value;
      return {};
    case ValueOption::Columns:
      if (const auto columns = ParseColumnLetters(value)) {
        options.columns = *columns;
        return {};
      }
      return "--columns takes six letters A to Z (x, y, point, nte, faa, pom), not '" +
             std::string(value) + "'";
    case ValueOption::Separator:
      if (IsUsableSeparator(value)) {
        options.decimalSeparator = value[0];
        return {};
      }
      return "--decimal-separator takes one punctuation character, not '" + std::string(value) +
             "'";
    case ValueOption::Csv:
      if (value.empty()) return "--csv needs a file name";
      options.csvFile = value;
      return {};
    case ValueOption::Engine:
      if (value == "index" || value == "sqlite") {
        options.engine = value == "index" ? DensityEngine::kIndex : DensityEngine::kSqlite;
        return {};
      }
      return "--engine takes 'index' or 'sqlite', not '" + std::string(value) + "'";
    case ValueOption::Undefined:
      if (value == "stop" || value == "skip") {
        options.skipUndefined = value == "skip";
        return {};
      }
      return "--undefined takes 'stop' or 'skip', not '" + std::string(value) + "'";
    case ValueOption::Stations:
      if (value.empty()) return "--stations needs a file name";
      options.stationsFile = value;
      return {};
    case ValueOption::FieldRadius:
      // Checked with the run's decimal separator once the whole line is read.
      options.fieldRadius = value;
      return {};
    case ValueOption::ReferenceDensity:
      options.referenceDensity = value;
      return {};
  }
  return {};
}

CliCommand BadUsage(std::string problem) {
  CliCommand command;
  command.action = CliAction::BadUsage;
  command.problem = std::move(problem);
  return command;
}

}  // namespace

std::optional<Columns> ParseColumnLetters(std::string_view letters) {
  Columns columns{};
  if (letters.size() != columns.size()) return std::nullopt;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const char c = letters[i];
    if (c >= 'A' && c <= 'Z') {
      columns[i] = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      columns[i] = c - 'a';
    } else {
      return std::nullopt;
    }
  }
  return columns;
}

CliCommand ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CliCommand command;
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
      command.action = CliAction::Help;
      return command;
    }
    if (argument == "--version") {
      command.action = CliAction::Version;
      return command;
    }
    if (argument == "--quiet" || argument == "-q") {
      command.options.quiet = true;
      continue;
    }
    if (argument == "--phase-times") {
      command.options.phaseTimes = true;
      continue;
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
    std::string problem = ApplyValue(option->kind, value, command.options);
    if (!problem.empty()) return BadUsage(std::move(problem));
  }

  if (paths.size() != 2) {
    return BadUsage(paths.size() < 2 ? "POINT_FILE and RESULT_FILE are required"
                                     : "unexpected argument '" + std::string(paths[2]) + "'");
  }
  if (!command.options.stationsFile.empty() && command.options.csvFile.empty()) {
    return BadUsage("--stations names the stations of the CSV and needs --csv");
  }
  command.options.pointFile = paths[0];
  command.options.resultFile = paths[1];
  command.action = CliAction::Run;
  return command;
}

std::string UsageText() {
  return std::string("Usage: ") + kCliProgramName +
         " POINT_FILE RESULT_FILE [--inner R] [--outer R] [--min N] [--columns LETTERS]"
         " [--decimal-separator C] [--csv FILE] [--stations MAP] [--engine E]"
         " [--undefined stop|skip] [--field-radius R [--reference-density RHO]] [--quiet]\n"
         "Try '" +
         kCliProgramName + " --help' for more information.\n";
}

std::string HelpText() {
  return std::string("Usage: ") + kCliProgramName +
         " POINT_FILE RESULT_FILE [options]\n"
         "\n"
         "Estimates the reduction density d of a gravity survey point by point: for every point\n"
         "of POINT_FILE it averages nte, faa and pom over the points of a disk (up to the inner\n"
         "radius) and of a ring (beyond it, up to the outer radius), and writes the means, d and\n"
         "the two counts to RESULT_FILE, one fixed-width line per point.\n"
         "\n"
         "Options:\n"
         "  --inner R               inner radius in metres (default 1000)\n"
         "  --outer R               outer radius in metres (default 5000)\n"
         "  --min N                 minimum count of points in the disk and in the ring\n"
         "                          (default 5); a point with fewer gets zeros\n"
         "  --columns LETTERS       six column letters A-Z of x, y, point, nte, faa and pom\n"
         "                          (default ABCDEF)\n"
         "  --decimal-separator C   decimal separator of the point file and of R\n"
         "                          (default: that of the user's locale)\n"
         "  --csv FILE              also write the results to FILE as CSV, one row per point:\n"
         "                          point, x, y, nte, faa, pom, the six means, d, n, N,\n"
         "                          passed (1 or 0), se_d, the standard error of d, and\n"
         "                          status: ok, below_minimum or undefined\n"
         "  --stations MAP          with --csv: a station column after point, holding the\n"
         "                          station's name for the point number from MAP, a CSV\n"
         "                          with the columns point and station (as\n"
         "                          tovrel-density-import writes it)\n"
         "  --engine E              how each point's neighbours are found: 'index' (default),\n"
         "                          a point index in memory on every core, or 'sqlite', one\n"
         "                          query of the point table per point; same results\n"
         "  --undefined stop|skip   a point whose d is undefined (a division by zero, an\n"
         "                          invalid operation or an overflow, as where disk and ring\n"
         "                          have the same mean nte): 'stop' (default) ends the run\n"
         "                          there; 'skip' writes it with zeros like a point below its\n"
         "                          minimum, counts it in the summary and goes on\n"
         "  --field-radius R        a density field: every station's local density, the\n"
         "                          weighted median of the trusted d within R metres (those\n"
         "                          of lopsided windows, near the survey's edges, left\n"
         "                          out), and the Bouguer anomaly faa - pom - rho * nte with\n"
         "                          it and with the reference density; with --csv the\n"
         "                          columns rho_field, rho_field_se, rho_field_n,\n"
         "                          bouguer_reference and bouguer_field follow status\n"
         "  --reference-density RHO the reference density of bouguer_reference in g/cm3\n"
         "                          (default: the trusted points' weighted median)\n"
         "  --quiet                 no progress bar\n"
         "  --phase-times           after the run, the wall time of each of its phases\n"
         "                          on standard error\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "\n"
         "Ctrl+C stops the run after the line of the point being handled.\n"
         "Exit status: 0 done, 1 the run reported an error, 2 bad usage, 130 stopped by Ctrl+C.\n";
}
