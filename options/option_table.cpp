/*
 * Walks a command line against a table of option rows and makes the help entries and the synopsis
 * from the same rows. The walk settles the syntax, which argument is an option, its value or an
 * operand, while the row's own `apply` judges and stores the value. Values are stored as the walk
 * goes, so options ahead of a bad one have already reached their targets when bad usage is
 * returned. The row makers at the end capture their targets by reference, so the targets must
 * outlive the table.
 */
#include "options/option_table.h"

#include <cstddef>

namespace {

WalkedCommandLine BadUsage(std::string problem) {
  WalkedCommandLine walked;
  walked.action = WalkedCommandLine::Action::BadUsage;
  walked.problem = std::move(problem);
  return walked;
}

// The first matching row wins, so a repeated name or alias further down is never reached. The
// pointer leads into `table` and holds only while the table is not changed.
const Option* FindOption(const OptionTable& table, std::string_view name) {
  for (const Option& option : table) {
    if (option.name == name) return &option;
    for (const std::string& alias : option.aliases) {
      if (alias == name) return &option;
    }
  }
  return nullptr;
}

// Appends `help` after a name column of `nameWidth`, continuation lines indented to it.
void AppendEntry(std::string& text, std::string_view names, std::string_view help,
                 std::size_t nameWidth) {
  std::string entry = "  " + std::string(names);
  // The 1 keeps a blank between names and help. At a width of 26, names of 23 characters make an
  // entry of 25 and stay on the line; with 24 the help moves to the next line.
  if (entry.size() + 1 > nameWidth) {
    text += entry + "\n";
    entry.assign(nameWidth, ' ');
  } else {
    entry.resize(nameWidth, ' ');
  }
  std::size_t start = 0;
  // The body runs at least once, so an empty help still gives its line; from the second line on
  // the entry is all blanks.
  while (true) {
    const std::size_t end = help.find('\n', start);
    text += entry;
    text += help.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    text += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
    entry.assign(nameWidth, ' ');
  }
}

}  // namespace

WalkedCommandLine WalkCommandLine(const OptionTable& table,
                                  const std::vector<std::string_view>& arguments) {
  WalkedCommandLine walked;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The size test makes an empty argument and "-" operands before argument[0] is read. A
    // negative number such as "-5" counts as an option here unless "--" came before it.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      walked.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returning here leaves later arguments unread, so a mistake after --help goes unreported,
    // while one before it has already ended the walk.
    if (argument == "--help" || argument == "-h") {
      walked.action = WalkedCommandLine::Action::Help;
      return walked;
    }
    if (argument == "--version") {
      walked.action = WalkedCommandLine::Action::Version;
      return walked;
    }
    // Only the first '=' splits: "--dem-crs=+proj=utm" gives the value "+proj=utm". Without one,
    // `equals` is npos and the name is the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const Option* option = FindOption(table, name);
    if (option == nullptr) return BadUsage("unknown option '" + std::string(argument) + "'");

    std::string_view value;
    if (option->argument.empty()) {
      if (equals != std::string_view::npos) {
        return BadUsage(std::string(name) + " takes no value");
      }
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value whatever it looks like, even "--help" or "--"; the
      // increment keeps the loop from reading it again.
      value = arguments[++i];
    } else {
      return BadUsage(std::string(name) + " needs a value");
    }
    std::string problem = option->apply(value);
    if (!problem.empty()) return BadUsage(std::move(problem));
  }
  // The only place that sets Run: the action starts as BadUsage, so a walk must get through every
  // argument to run.
  walked.action = WalkedCommandLine::Action::Run;
  return walked;
}

std::string OptionHelpText(const OptionTable& table, std::size_t nameWidth) {
  std::string text;
  for (const Option& option : table) {
    std::string names = option.name;
    if (!option.argument.empty()) names += " " + option.argument;
    AppendEntry(text, names, option.help, nameWidth);
  }
  // These two have no rows because the walk answers them itself, so their entries are added by
  // hand.
  AppendEntry(text, "--help", "show this help and exit", nameWidth);
  AppendEntry(text, "--version", "show the version and exit", nameWidth);
  return text;
}

std::string OptionSynopsis(const OptionTable& table) {
  std::string synopsis;
  for (const Option& option : table) {
    if (!synopsis.empty()) synopsis += ' ';
    synopsis += "[" + option.name;
    if (!option.argument.empty()) synopsis += " " + option.argument;
    synopsis += "]";
  }
  return synopsis;
}

Option TextOption(std::string name, std::string argument, std::string help, std::string& target,
                  bool allowEmpty) {
  // `name` is copied while the other texts are moved, because the function below still needs it
  // for its message.
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  option.apply = [name, &target, allowEmpty](std::string_view value) -> std::string {
    if (value.empty() && !allowEmpty) return name + " needs a value";
    target = value;
    return {};
  };
  return option;
}

Option FlagOption(std::string name, std::string help, bool& target) {
  Option option{std::move(name), {}, {}, std::move(help), nullptr};
  option.apply = [&target](std::string_view) -> std::string {
    target = true;
    return {};
  };
  return option;
}

Option ChoiceOption(std::string name, std::string argument, std::string help, std::string first,
                    std::string second, std::function<void(bool isFirst)> take) {
  Option option{name, {}, std::move(argument), std::move(help), nullptr};
  // This function declares no return type, so both returns must be a std::string; the `{}` used in
  // the other rows would not compile here.
  option.apply = [name, first, second, take = std::move(take)](std::string_view value) {
    if (value != first && value != second) {
      return name + " takes '" + first + "' or '" + second + "', not '" + std::string(value) + "'";
    }
    take(value == first);
    return std::string();
  };
  return option;
}

Option QuietOption(bool& quiet) {
  Option option = FlagOption("--quiet", "no progress bar", quiet);
  option.aliases = {"-q"};
  return option;
}
