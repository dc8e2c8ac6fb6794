#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/option_table.h"

// A program's command line as a whole: its name, its operands, its option table and the rules
// between its options. The walk, the usage text and the --help text are all made from it.
struct ProgramCommandLine {
  std::string program;   // "tovrel-estimate-bench"
  std::string operands;  // the operands as the usage line names them; empty for none
  std::size_t leastOperands = 0;
  std::size_t mostOperands = 0;
  std::string description;  // --help's text before the options, each line ending in '\n'
  OptionTable options;
  // Checked after every option has been taken and the operands counted, in order: each returns
  // what is wrong with the options and operands together ("--reference and --add-rows exclude
  // each other"), or an empty text.
  std::vector<std::function<std::string(const std::vector<std::string_view>& operands)>> rules;
  std::size_t helpNameWidth = kOptionHelpNameWidth;  // the column of the option names in --help
  std::string epilogue = {};  // --help's text after the options, each line ending in '\n'
  // The problem of too few operands; "missing operand: OPERANDS" when empty.
  std::string missingOperands = {};
  // The usage line's part after the operands; the table's OptionSynopsis when empty.
  std::string synopsis = {};
};

// "Usage: PROGRAM OPERANDS [--a] [--b X]\nTry 'PROGRAM --help' for more information.\n"
std::string ProgramUsageText(const ProgramCommandLine& commandLine);

// "Usage: PROGRAM OPERANDS [options]\n\n", the description, "\nOptions:\n", the options' help and,
// after an empty line, the epilogue.
std::string ProgramHelpText(const ProgramCommandLine& commandLine);

// WalkCommandLine over the options, then the count of operands ("missing operand: ...",
// "unexpected argument '...'") and the rules, each a bad usage.
WalkedCommandLine WalkProgramCommandLine(const ProgramCommandLine& commandLine,
                                         const std::vector<std::string_view>& arguments);

// Answers a walk that is not to run: prints the help or "PROGRAM VERSION" on `out`, or the problem
// ("PROGRAM: problem") and the usage on `err`, and returns the exit status to end with (0, or 2 for
// bad usage); nothing when the program is to run.
std::optional<int> AnswerCommandLine(const ProgramCommandLine& commandLine,
                                     WalkedCommandLine::Action action, std::string_view problem,
                                     std::string_view version, std::FILE* out, std::FILE* err);

// The walk of `argv` (its first entry the program's path) for a program whose only actions are
// to run, to help and to say its version: prints the help or "PROGRAM VERSION" on `out`, or the
// problem ("PROGRAM: problem") and the usage on `err`, and returns the exit status to end with
// (0, or 2 for bad usage); nothing when the program is to run, its operands then in `operands`.
std::optional<int> TakeCommandLine(const ProgramCommandLine& commandLine, int argc, char** argv,
                                   std::string_view version,
                                   std::vector<std::string_view>& operands, std::FILE* out = stdout,
                                   std::FILE* err = stderr);

// What a program's command line asks for: to run with `options`, to help, to say the version, or
// bad usage, named in `problem`.
template <typename Options>
struct ProgramCommand {
  using Action = WalkedCommandLine::Action;
  Action action = Action::BadUsage;
  Options options;
  std::string problem;  // what is wrong with a bad command line
};

// `arguments` (without the program name) walked as WalkProgramCommandLine walks them over
// `describe(options)`, the rows writing into the command's options; when the program is to run,
// the operands, whose count the walk has checked, go in order into the options' `operandFields`
// (the first operand into the first field), those not given leaving their fields as they are.
template <typename Options>
ProgramCommand<Options> ParseProgramCommand(
    ProgramCommandLine (*describe)(Options&), const std::vector<std::string_view>& arguments,
    std::initializer_list<std::string Options::*> operandFields) {
  ProgramCommand<Options> command;
  WalkedCommandLine walked = WalkProgramCommandLine(describe(command.options), arguments);
  command.action = walked.action;
  command.problem = std::move(walked.problem);
  if (command.action == WalkedCommandLine::Action::Run) {
    std::size_t operand = 0;
    for (std::string Options::*field : operandFields) {
      if (operand == walked.operands.size()) break;
      command.options.*field = walked.operands[operand++];
    }
  }
  return command;
}

// The program of `arguments` (without the program name): parsed by `parse`; a command line that
// is not to run answered as AnswerCommandLine answers it, with the texts of `describe`'s command
// line; one to run given to `run(options)`. Returns the exit status.
template <typename Options, typename Run>
int RunProgramCommand(ProgramCommand<Options> (*parse)(const std::vector<std::string_view>&),
                      ProgramCommandLine (*describe)(Options&),
                      const std::vector<std::string_view>& arguments, std::string_view version,
                      std::FILE* out, std::FILE* err, const Run& run) {
  const ProgramCommand<Options> command = parse(arguments);
  Options textsOnly;
  if (const std::optional<int> status = AnswerCommandLine(
          describe(textsOnly), command.action, command.problem, version, out, err)) {
    return *status;
  }
  return run(command.options);
}
