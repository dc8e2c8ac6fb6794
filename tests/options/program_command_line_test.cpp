/*
 * Tests a whole program's command line: its operand limits and rules, its usage and help text, and
 * the path from arguments to exit status. Walking yields an action; a run goes on to the program's
 * own function, while help, version and bad usage are answered with text and a status. Temporary
 * files stand in for the output streams, so the tests can compare exactly what was written to
 * each.
 */
#include "options/program_command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_values.h"

namespace {

struct Settings {
  int rows = 5;
  bool reference = false;
  bool addRows = false;
};

// What was written to `file`, a temporary file, which it closes.
std::string FileText(std::FILE* file) {
  // The position after writing is the length of the text, so it must be taken before the rewind.
  std::string all(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  all.resize(std::fread(all.data(), 1, all.size(), file));
  // Closing a temporary file also deletes it, so each file can be read this way only once.
  std::fclose(file);
  return all;
}

// Takes one or two operands. The options and the rule both refer to `s`, so it must outlive the
// returned command line.
ProgramCommandLine CommandLineFor(Settings& s) {
  return {"tovrel-try",
          "IN [OUT]",
          1,
          2,
          "Tries things.\n",
          {WholeNumberOption<int>("--rows", "N", "rows", s.rows, 1),
           FlagOption("--reference", "the reference", s.reference),
           FlagOption("--add-rows", "AddRows", s.addRows)},
          {[&s](const std::vector<std::string_view>&) {
            // The rule sees the settings after the options have been applied, so it can judge a
            // combination that no single option could refuse. It returns the problem's text and
            // ignores the operands.
            return s.reference && s.addRows ? "--reference and --add-rows exclude each other"
                                            : std::string();
          }}};
}

TEST(WalkProgramCommandLine, ChecksOperandsAndRules) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* problem;  // empty for a run
  } cases[] = {
      {{"in"}, ""},
      {{"in", "out", "--rows", "3"}, ""},
      {{}, "missing operand: IN [OUT]"},
      {{"in", "out", "more"}, "unexpected argument 'more'"},
      {{"in", "--rows", "0"}, "--rows takes a whole number of at least 1, not '0'"},
      {{"in", "--reference", "--add-rows"}, "--reference and --add-rows exclude each other"},
  };
  for (const auto& c : cases) {
    // Fresh settings for each case, or flags set by one would trip the exclusion rule in a later
    // one.
    Settings s;
    const WalkedCommandLine walked = WalkProgramCommandLine(CommandLineFor(s), c.arguments);
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(walked.problem, c.problem);
    EXPECT_EQ(walked.action,
              *c.problem ? WalkedCommandLine::Action::BadUsage : WalkedCommandLine::Action::Run);
  }
}

TEST(ProgramCommandLine, MakesUsageAndHelpAsTheProgramsWriteThem) {
  Settings s;
  const ProgramCommandLine commandLine = CommandLineFor(s);
  // The usage spells out each option, whereas the help's first line says just [options] because
  // the list follows below it.
  EXPECT_EQ(ProgramUsageText(commandLine),
            "Usage: tovrel-try IN [OUT] [--rows N] [--reference] [--add-rows]\n"
            "Try 'tovrel-try --help' for more information.\n");
  EXPECT_EQ(ProgramHelpText(commandLine),
            "Usage: tovrel-try IN [OUT] [options]\n\nTries things.\n\nOptions:\n" +
                OptionHelpText(commandLine.options));

  ProgramCommandLine narrow = CommandLineFor(s);
  // The width is handed on to the option list, and the epilogue comes last, after a blank line.
  narrow.helpNameWidth = 12;
  narrow.epilogue = "Exit status: 0 done.\n";
  EXPECT_EQ(ProgramHelpText(narrow),
            "Usage: tovrel-try IN [OUT] [options]\n\nTries things.\n\nOptions:\n" +
                OptionHelpText(narrow.options, 12) + "\nExit status: 0 done.\n");
}

TEST(ProgramCommandLine, TakesItsOwnMissingOperandTextAndSynopsis) {
  Settings s;
  ProgramCommandLine commandLine = CommandLineFor(s);
  // This text replaces the whole default "missing operand: IN [OUT]", and the synopsis below
  // replaces the option list made from the table.
  commandLine.missingOperands = "IN is required";
  commandLine.synopsis = "(--rows N | --reference) [options]";
  EXPECT_EQ(WalkProgramCommandLine(commandLine, {}).problem, "IN is required");
  EXPECT_EQ(ProgramUsageText(commandLine),
            "Usage: tovrel-try IN [OUT] (--rows N | --reference) [options]\n"
            "Try 'tovrel-try --help' for more information.\n");
}

// What each action prints where, and the status it ends with; a run prints nothing.
TEST(AnswerCommandLine, PrintsWhatTheActionAsksFor) {
  Settings s;
  const ProgramCommandLine commandLine = CommandLineFor(s);
  const struct {
    WalkedCommandLine::Action action;
    // No status means that nothing was answered and the caller should go on to run.
    std::optional<int> status;
    std::string out;
    std::string err;
  } cases[] = {
      {WalkedCommandLine::Action::Run, std::nullopt, "", ""},
      {WalkedCommandLine::Action::Help, 0, ProgramHelpText(commandLine), ""},
      {WalkedCommandLine::Action::Version, 0, "tovrel-try 9.9\n", ""},
      {WalkedCommandLine::Action::BadUsage, 2, "",
       "tovrel-try: no good\n" + ProgramUsageText(commandLine)},
  };
  for (const auto& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Stops the test here, since the code below would otherwise use a null stream.
    ASSERT_TRUE(out && err);
    // Each case gets both the problem and the version text, yet only bad usage prints the one and
    // only the version action prints the other.
    EXPECT_EQ(AnswerCommandLine(commandLine, c.action, "no good", "9.9", out, err), c.status);
    EXPECT_EQ(FileText(out), c.out);
    EXPECT_EQ(FileText(err), c.err);
  }
}

struct Named {
  Settings settings;
  std::string in;
  // Keeps this value when the optional second operand is not given, which shows up in the text of
  // the run.
  std::string out = "none";
};

// The command line refers to `named.settings`, so it is usable only while that object stays alive
// and in place.
ProgramCommandLine NamedCommandLine(Named& named) { return CommandLineFor(named.settings); }

ProgramCommand<Named> ParseNamed(const std::vector<std::string_view>& arguments) {
  // The member pointers follow operand order: the first operand goes to `in`, the second to `out`.
  return ParseProgramCommand(&NamedCommandLine, arguments, {&Named::in, &Named::out});
}

// The options of a command line to run reach the run with their operands in place; any other
// is answered as AnswerCommandLine answers it, and nothing runs.
TEST(RunProgramCommand, RunsOnlyACommandLineToRun) {
  // Serves only to build the expected help and usage texts; the options that are run come from
  // ParseNamed.
  Named texts;
  const ProgramCommandLine commandLine = NamedCommandLine(texts);
  const struct {
    std::vector<std::string_view> arguments;
    int status;
    std::string ran;  // "IN OUT ROWS" of the options run; empty when nothing ran
    std::string out;
    std::string err;
  } cases[] = {
      {{"a", "--rows", "7"}, 5, "a none 7", "", ""},
      {{"--rows=3", "a", "b"}, 5, "a b 3", "", ""},
      {{"a", "--help"}, 0, "", ProgramHelpText(commandLine), ""},
      {{"--version", "a"}, 0, "", "tovrel-try 9.9\n", ""},
      {{"a", "--reference", "--add-rows"}, 2, "", "",
       "tovrel-try: --reference and --add-rows exclude each other\n" +
           ProgramUsageText(commandLine)},
      {{}, 2, "", "", "tovrel-try: missing operand: IN [OUT]\n" + ProgramUsageText(commandLine)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ran + c.err);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    std::string ran;
    // The function given here returns 5, which must come back unchanged and cannot be mistaken for
    // the 0 or 2 of an answered command line. For "a --rows 7" it sets `ran` to "a none 7"; when
    // it is not called, `ran` stays empty.
    EXPECT_EQ(RunProgramCommand(&ParseNamed, &NamedCommandLine, c.arguments, "9.9", out, err,
                                [&ran](const Named& named) {
                                  ran = named.in + " " + named.out + " " +
                                        std::to_string(named.settings.rows);
                                  return 5;
                                }),
              c.status);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(FileText(out), c.out);
    EXPECT_EQ(FileText(err), c.err);
  }
}

}  // namespace
