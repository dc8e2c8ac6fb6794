/*
 * Makes one verdict of a program's command line and turns any verdict but Run into printed text
 * and an exit status. The walk over the options comes first, then the count of operands, then the
 * rules, and the first problem found is the one reported. An empty optional means that the program
 * goes on; a status, even 0, means that it ends.
 */
#include "options/program_command_line.h"

std::string ProgramUsageText(const ProgramCommandLine& commandLine) {
  std::string usage = "Usage: " + commandLine.program + " ";
  if (!commandLine.operands.empty()) usage += commandLine.operands + " ";
  usage +=
      commandLine.synopsis.empty() ? OptionSynopsis(commandLine.options) : commandLine.synopsis;
  return usage + "\nTry '" + commandLine.program + " --help' for more information.\n";
}

std::string ProgramHelpText(const ProgramCommandLine& commandLine) {
  std::string help = "Usage: " + commandLine.program + " ";
  if (!commandLine.operands.empty()) help += commandLine.operands + " ";
  help += "[options]\n\n" + commandLine.description;
  // The usage line already ends with an empty line, so another one is needed only after a
  // description.
  if (!commandLine.description.empty()) help += "\n";
  help += "Options:\n" + OptionHelpText(commandLine.options, commandLine.helpNameWidth);
  if (!commandLine.epilogue.empty()) help += "\n" + commandLine.epilogue;
  return help;
}

WalkedCommandLine WalkProgramCommandLine(const ProgramCommandLine& commandLine,
                                         const std::vector<std::string_view>& arguments) {
  WalkedCommandLine walked = WalkCommandLine(commandLine.options, arguments);
  // Help and version leave before the operands are counted, so "--help" alone works for a program
  // that needs operands.
  if (walked.action != WalkedCommandLine::Action::Run) return walked;
  const auto badUsage = [&walked](std::string problem) {
    walked.action = WalkedCommandLine::Action::BadUsage;
    walked.problem = std::move(problem);
    return walked;
  };
  if (walked.operands.size() < commandLine.leastOperands) {
    return badUsage(commandLine.missingOperands.empty() ? "missing operand: " + commandLine.operands
                                                        : commandLine.missingOperands);
  }
  if (walked.operands.size() > commandLine.mostOperands) {
    // With at most 2 operands and 3 given, index 2 names the third, the first one too many; the
    // size test above makes sure that it exists.
    return badUsage("unexpected argument '" +
                    std::string(walked.operands[commandLine.mostOperands]) + "'");
  }
  // The rules come after the count, so a rule may index any operand below `leastOperands` without
  // a check of its own. The first problem ends the loop.
  for (const auto& rule : commandLine.rules) {
    std::string problem = rule(walked.operands);
    if (!problem.empty()) return badUsage(std::move(problem));
  }
  return walked;
}

std::optional<int> AnswerCommandLine(const ProgramCommandLine& commandLine,
                                     WalkedCommandLine::Action action, std::string_view problem,
                                     std::string_view version, std::FILE* out, std::FILE* err) {
  switch (action) {
    case WalkedCommandLine::Action::Help:
      std::fputs(ProgramHelpText(commandLine).c_str(), out);
      return 0;
    case WalkedCommandLine::Action::Version:
      // A string_view need not end in a null character, so its length is passed as the precision,
      // which printf takes as an int.
      std::fprintf(out, "%s %.*s\n", commandLine.program.c_str(), static_cast<int>(version.size()),
                   version.data());
      return 0;
    case WalkedCommandLine::Action::BadUsage:
      std::fprintf(err, "%s: %.*s\n%s", commandLine.program.c_str(),
                   static_cast<int>(problem.size()), problem.data(),
                   ProgramUsageText(commandLine).c_str());
      return 2;
    case WalkedCommandLine::Action::Run:
      break;
  }
  return std::nullopt;
}

std::optional<int> TakeCommandLine(const ProgramCommandLine& commandLine, int argc, char** argv,
                                   std::string_view version,
                                   std::vector<std::string_view>& operands, std::FILE* out,
                                   std::FILE* err) {
  // Skips the program's path, and copes with an argc of 0, where there is none. The views point
  // into argv's own strings, and so do the operands handed back.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const WalkedCommandLine walked = WalkProgramCommandLine(commandLine, arguments);
  // Tests whether there is a status, not whether it is nonzero: help gives 0 and must still end
  // the program.
  if (std::optional<int> status =
          AnswerCommandLine(commandLine, walked.action, walked.problem, version, out, err)) {
    return status;
  }
  // Reached only when the program is to run; otherwise the caller's vector stays as it was.
  operands = walked.operands;
  return std::nullopt;
}
