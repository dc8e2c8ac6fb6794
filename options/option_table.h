#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The command lines of the project's programs, each given as a table of its options. One walk
// reads every program's arguments and one formatter writes every program's option help from the
// same table, so an option's name, argument, help and check live in one row.
//
// The walk: options may come before, between or after the operands, as "--name VALUE" or
// "--name=VALUE"; a later option overrides an earlier one; "--" ends the options; "-" alone and
// anything not starting with '-' is an operand. "--help"/"-h" and "--version" are known to every
// program and end the walk at once.

struct Option {
  std::string name;                  // "--inner"
  std::vector<std::string> aliases;  // further names, "-q" or "--color"; not shown in the help
  std::string argument;              // the value's name in the help, "R"; empty for a flag
  std::string help;                  // the help text; '\n' starts a continuation line
  // Takes the value (empty for a flag) and returns what is wrong with it, or an empty text.
  std::function<std::string(std::string_view value)> apply;
};

using OptionTable = std::vector<Option>;

struct WalkedCommandLine {
  enum class Action { Run, Help, Version, BadUsage } action = Action::BadUsage;
  std::vector<std::string_view> operands;
  std::string problem;  // what is wrong with a bad command line
};

// Applies each option of `arguments` (without the program name) through its row of `table`. An
// unknown option, a missing value, a value given to a flag and a value its row refuses are bad
// usage, named in `problem`. Operands are returned in order, uncounted: the program checks them.
WalkedCommandLine WalkCommandLine(const OptionTable& table,
                                  const std::vector<std::string_view>& arguments);

// The column of the option names in --help unless a program sets its own.
inline constexpr std::size_t kOptionHelpNameWidth = 26;

// The options part of a --help text: one entry per row, then --help and --version, the names and
// arguments in a column of `nameWidth` characters (longer ones put their help on the next line),
// every line ending in '\n'.
std::string OptionHelpText(const OptionTable& table, std::size_t nameWidth = kOptionHelpNameWidth);

// "[--inner R] [--outer R] [--quiet]": the short synopsis of a usage line.
std::string OptionSynopsis(const OptionTable& table);

// A row for a value option whose text is stored as given; an empty value is refused ("--csv needs
// a value") unless `allowEmpty`.
Option TextOption(std::string name, std::string argument, std::string help, std::string& target,
                  bool allowEmpty = false);

// A row for a flag that sets `target` to true.
Option FlagOption(std::string name, std::string help, bool& target);

// A row for a value option taking one of two words, `first` or `second`: `take(isFirst)` hears
// which; any other value is refused ("--undefined takes 'stop' or 'skip', not 'x'").
Option ChoiceOption(std::string name, std::string argument, std::string help, std::string first,
                    std::string second, std::function<void(bool isFirst)> take);

// The row of --quiet, also -q, that sets `quiet`: no progress bar.
Option QuietOption(bool& quiet);
