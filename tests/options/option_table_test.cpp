/*
 * Tests how an option table drives the walk over a command line, and how the help text and
 * synopsis come from that same table. The walk tests build a table whose rows write into a
 * Settings, walk some arguments with it, and compare the action, the problem text, the operands or
 * the fields that were set. The choice option is tested apart, by calling its apply directly.
 */
#include "options/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Settings {
  std::string inner = "1000";
  std::string csv;
  bool quiet = false;
};

// The rows write into the fields of `s`, so `s` must outlive the table.
OptionTable TableFor(Settings& s) {
  OptionTable table;
  table.push_back(TextOption("--inner", "R", "inner radius in metres", s.inner));
  table.push_back(TextOption("--csv", "FILE", "also write CSV to FILE\nafter the result", s.csv));
  Option quiet = FlagOption("--quiet", "no progress bar", s.quiet);
  // The walk accepts the alias, yet the expected help and synopsis show only --quiet.
  quiet.aliases = {"-q"};
  table.push_back(std::move(quiet));
  return table;
}

TEST(WalkCommandLine, AppliesOptionsAnywhereAndKeepsOperandsInOrder) {
  Settings s;
  // A value may follow its option or be joined by '='. After "--" everything is an operand, so the
  // second "--inner" asks for no value and leaves the inner radius at 5.
  const std::vector<std::string_view> args = {"--inner", "5", "a.txt", "--csv=o.csv", "-q",
                                              "b.dat",   "--", "--inner"};
  const WalkedCommandLine walked = WalkCommandLine(TableFor(s), args);
  ASSERT_EQ(walked.action, WalkedCommandLine::Action::Run) << walked.problem;
  EXPECT_EQ(walked.operands, (std::vector<std::string_view>{"a.txt", "b.dat", "--inner"}));
  EXPECT_EQ(s.inner, "5");
  EXPECT_EQ(s.csv, "o.csv");
  EXPECT_TRUE(s.quiet);
}

TEST(WalkCommandLine, NamesWhatIsWrong) {
  const struct {
    std::vector<std::string_view> args;
    const char* problem;
  } cases[] = {
      {{"--outer", "5"}, "unknown option '--outer'"},
      {{"a", "--inner"}, "--inner needs a value"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--csv="}, "--csv needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    Settings s;
    const WalkedCommandLine walked = WalkCommandLine(TableFor(s), c.args);
    EXPECT_EQ(walked.action, WalkedCommandLine::Action::BadUsage);
    EXPECT_EQ(walked.problem, c.problem);
  }
}

TEST(WalkCommandLine, HelpAndVersionEndTheWalk) {
  Settings s;
  // The first argument that settles the matter wins: --bogus before --help is bad usage, while -h
  // before --bogus is help. An operand such as x settles nothing.
  EXPECT_EQ(WalkCommandLine(TableFor(s), {"--bogus", "--help"}).action,
            WalkedCommandLine::Action::BadUsage);
  EXPECT_EQ(WalkCommandLine(TableFor(s), {"-h", "--bogus"}).action,
            WalkedCommandLine::Action::Help);
  EXPECT_EQ(WalkCommandLine(TableFor(s), {"x", "--version"}).action,
            WalkedCommandLine::Action::Version);
}

TEST(OptionHelpText, IsMadeFromTheTable) {
  Settings s;
  EXPECT_EQ(OptionHelpText(TableFor(s), 16),
            "  --inner R     inner radius in metres\n"
            "  --csv FILE    also write CSV to FILE\n"
            "                after the result\n"
            "  --quiet       no progress bar\n"
            "  --help        show this help and exit\n"
            "  --version     show the version and exit\n");
  // "  --inner R" is 11 characters, too long for a column of 10, so its description moves to the
  // next line, indented by 10. The two lines with their line ends make the 45 characters compared.
  EXPECT_EQ(OptionHelpText(TableFor(s), 10).substr(0, 45),
            "  --inner R\n          inner radius in metres\n");
  EXPECT_EQ(OptionSynopsis(TableFor(s)), "[--inner R] [--csv FILE] [--quiet]");
}

// Either word is taken and said which; any other is refused, the target left as it was.
TEST(ChoiceOption, TakesOneOfTwoWords) {
  std::string taken = "none";
  const Option choice =
      ChoiceOption("--undefined", "stop|skip", "undefined points", "stop", "skip",
                   [&taken](bool stop) { taken = stop ? "stop" : "skip"; });
  // The match is exact: case, a trailing space, a prefix and a longer word each refuse the value.
  for (const char* value : {"", "Stop", "stop ", "st", "skipped"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(choice.apply(value),
              "--undefined takes 'stop' or 'skip', not '" + std::string(value) + "'");
  }
  EXPECT_EQ(taken, "none");
  EXPECT_EQ(choice.apply("skip"), "");
  EXPECT_EQ(taken, "skip");
  EXPECT_EQ(choice.apply("stop"), "");
  EXPECT_EQ(taken, "stop");
}

}  // namespace
