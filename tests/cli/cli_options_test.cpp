/*
 * Checks ParseCommandLine by handing it word lists and comparing the command it returns: the
 * action first, then the options or, on a refusal, the problem text. The lists hold no program
 * name, so the first two plain words are the point file and the result file. Radii and the minimum
 * are compared as text, because parsing leaves their conversion to the run. Refusals and decimal
 * separators go through tables of cases, and the last test holds the help and usage texts against
 * the option table.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/option_help.h"

namespace {

// Copies the views, not their characters; the callers pass string literals or views of them, which
// outlive the parse.
std::vector<std::string_view> Words(std::initializer_list<std::string_view> words) {
  return std::vector<std::string_view>(words);
}

TEST(ParseCommandLine, TakesTheDefaultsOfTheWindow) {
  const CliCommand command = ParseCommandLine(Words({"points.txt", "out.dat"}));
  // An assertion, so that the options of a command that was not accepted are never compared.
  ASSERT_EQ(command.action, CliAction::Run);
  const CliOptions& o = command.options;
  EXPECT_EQ(o.pointFile, "points.txt");
  EXPECT_EQ(o.resultFile, "out.dat");
  EXPECT_EQ(o.innerRadius, "1000");
  EXPECT_EQ(o.outerRadius, "5000");
  EXPECT_EQ(o.minCount, "5");
  // Column letters become zero-based numbers, so the defaults 0 to 5 are the letters A to F.
  EXPECT_EQ(o.columns, (Columns{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(o.decimalSeparator.has_value());
  EXPECT_FALSE(o.quiet);
  EXPECT_EQ(o.csvFile, "");
  EXPECT_EQ(o.engine, DensityEngine::kIndex);
  EXPECT_FALSE(o.skipUndefined);
  EXPECT_EQ(o.stationsFile, "");
}

TEST(ParseCommandLine, PassesTheTextsAsGiven) {
  const CliCommand command = ParseCommandLine(
      Words({"--inner", "1,5e3", "p.txt", "--outer=", "--min", " 07", "--columns", "bazYXq",
             "o.dat", "--decimal-separator", ",", "--quiet", "--inner", "-2", "--csv=o.csv",
             "--engine=sqlite", "--undefined", "skip", "--stations=map.csv"}));
  ASSERT_EQ(command.action, CliAction::Run) << command.problem;
  const CliOptions& o = command.options;
  EXPECT_EQ(o.pointFile, "p.txt");
  EXPECT_EQ(o.resultFile, "o.dat");
  // The value "-2" is taken as the value of --inner although it starts with a dash: an option that
  // needs a value takes the next word whatever it looks like.
  EXPECT_EQ(o.innerRadius, "-2");  // the later one wins
  EXPECT_EQ(o.outerRadius, "");    // the run's conversion answers it
  EXPECT_EQ(o.minCount, " 07");
  // Letters count from A = 0 in either case and keep their order: b is 1, a is 0, z is 25, Y is
  // 24, X is 23 and q is 16.
  EXPECT_EQ(o.columns, (Columns{1, 0, 25, 24, 23, 16}));
  EXPECT_EQ(o.decimalSeparator, ',');
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.csvFile, "o.csv");
  EXPECT_EQ(o.engine, DensityEngine::kSqlite);
  EXPECT_TRUE(o.skipUndefined);
  EXPECT_EQ(o.stationsFile, "map.csv");
  // The later value wins here too: stop turns off what skip had turned on.
  EXPECT_FALSE(ParseCommandLine(Words({"a", "b", "--undefined=skip", "--undefined=stop"}))
                   .options.skipUndefined);
}

TEST(ParseCommandLine, TakesPathsThatLookLikeOptionsAfterTheDoubleDash) {
  // The empty word still counts as the second path; were it dropped, the command would be one file
  // short.
  const CliCommand command = ParseCommandLine(Words({"--", "-p.txt", ""}));
  ASSERT_EQ(command.action, CliAction::Run);
  EXPECT_EQ(command.options.pointFile, "-p.txt");
  EXPECT_EQ(command.options.resultFile, "");
}

TEST(ParseCommandLine, AnswersHelpAndVersion) {
  // Help needs no files, though an empty command line is bad usage.
  EXPECT_EQ(ParseCommandLine(Words({"--help"})).action, CliAction::Help);
  EXPECT_EQ(ParseCommandLine(Words({"a", "b", "--version"})).action, CliAction::Version);
}

TEST(ParseCommandLine, RejectsBadUsage) {
  // Columns need exactly six letters, so ABCDE and ABCDEFG fail by their length and ABCDE1 by its
  // digit. Engine names are matched by case, so Index is refused. Unlike --outer=, an empty --csv=
  // is refused while parsing.
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"only.txt"},
      {"a", "b", "c"},
      {"a", "b", "--bogus"},
      {"a", "b", "--inner"},
      {"a", "b", "--columns", "ABCDE"},
      {"a", "b", "--columns", "ABCDE1"},
      {"a", "b", "--columns=ABCDEFG"},
      {"a", "b", "--decimal-separator", ""},
      {"a", "b", "--decimal-separator", ".,"},
      {"a", "b", "--decimal-separator", "5"},
      {"a", "b", "--decimal-separator", "#"},
      {"a", "b", "--quiet=yes"},
      {"a", "b", "--csv="},
      {"a", "b", "--csv"},
      {"a", "b", "--engine", "kdtree"},
      {"a", "b", "--engine=Index"},
      {"a", "b", "--engine"},
      {"a", "b", "--undefined", "ignore"},
      {"a", "b", "--undefined"},
      {"a", "b", "--stations", "map.csv"},  // without --csv
      {"a", "b", "--csv", "o.csv", "--stations="},
  };
  for (const auto& words : cases) {
    std::string joined;
    for (const auto w : words) joined += std::string(w) + " ";
    SCOPED_TRACE(joined);
    const CliCommand command = ParseCommandLine(words);
    EXPECT_EQ(command.action, CliAction::BadUsage);
    EXPECT_FALSE(command.problem.empty());
  }
}

// The run reads its values back as text with '.', which only '.' and ',' can take; under '#' every
// fractional value used to fail at run time.
TEST(ParseCommandLine, TakesOnlyTheDecimalSeparatorsTheRunCanReadBack) {
  const struct {
    std::string_view value;
    const char* problem;  // empty when taken
  } cases[] = {
      {".", ""},
      {",", ""},
      {"#", "--decimal-separator takes '.' or ',', not '#': the run reads its values back as text "
            "with '.', which only '.' and ',' can take"},
      {";", "--decimal-separator takes '.' or ',', not ';': the run reads its values back as text "
            "with '.', which only '.' and ',' can take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const CliCommand command = ParseCommandLine(Words({"a", "b", "--decimal-separator", c.value}));
    EXPECT_EQ(command.problem, c.problem);
    // An empty problem marks a value that is taken; only then is there a separator to compare.
    if (*c.problem == 0) {
      EXPECT_EQ(command.options.decimalSeparator, c.value[0]);
    }
  }
}

// Each option of the table has one entry in --help and a place in the usage line; --help holds no
// entry that the table lacks.
TEST(HelpText, IsDrivenByTheOptionTable) {
  // One options object feeds the table, the help and the usage line, so all three start from the
  // same defaults.
  CliOptions options;
  ExpectHelpFromTable(CliOptionTable(options), ProgramHelpText(CliCommandLine(options)),
                      ProgramUsageText(CliCommandLine(options)));
}

}  // namespace
