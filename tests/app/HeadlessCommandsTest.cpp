/*
 * Checks the commands that run without a window: which candidate rows a pattern selects, what a
 * faulty command line is told, what the listing prints and which exit code comes back. Most checks
 * are tables of cases fed to parameterized tests, so a new case is usually one more entry. Tests
 * that need candidates beyond the built-in ones hold an AddedCandidateRows object while they run,
 * and the expected row numbers rest on the added rows following the 80 built-in ones. Whole
 * command lines go through RunCommandLine, which parses them, runs them against two temporary
 * files and hands back the exit code with both texts.
 */
#include "app/HeadlessCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "platform/X87.h"
#include "tests/support/AddedCandidateRows.h"

namespace {

// Directory of the shared objects the tests load, fixed when the tests are built.
const std::string Objects = OWNCANDIDATES_DIR;

// One call of RowsMatching: the patterns given and the row numbers expected back.
struct MatchCase {
  std::vector<std::string> Patterns;
  // Counted from 0 and in ascending order. The built-in rows are 0 to 79, so the first row of an
  // added file is 80.
  std::vector<int> Rows;
};

// The patterns tell the cases apart (and name them in test lists).
void PrintTo(const MatchCase& c, std::ostream* os) {
  // The separator goes in front of each pattern but the first, so the printed case has no blank at
  // its end.
  for (size_t i = 0; i < c.Patterns.size(); ++i) *os << (i ? " " : "") << c.Patterns[i];
}

class RowsMatchingPatterns : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RowsMatchingPatterns, InListOrderEachOnce) {
  // Has to come before the call below: rows 80 to 82 of the expected lists exist through this
  // object. CharPos_Alpha is row 80 and CharPos_Zeta row 82.
  AddedCandidateRows added({Objects + "/libseveral.so"});
  // Comparing whole vectors checks order and repetition along with membership, so a row reported
  // twice fails the case.
  EXPECT_EQ(RowsMatching(GetParam().Patterns), GetParam().Rows);
}

// The second case gives Zeta before Alpha and still expects 80, 82: the order is that of the list,
// not of the patterns. In the fourth, the first pattern selects rows 0 and 2 and the second 0, 16,
// 20 and 52; row 0 fits both and is expected once. In the last, the names ending in "a" are every
// fourth built-in row from 0 to 76 and the three added ones, and CharPos_Alpha adds nothing new.
INSTANTIATE_TEST_SUITE_P(Cases, RowsMatchingPatterns,
                         ::testing::Values(MatchCase{{"CharPos_Alpha"}, {80}},
                                           MatchCase{{"CharPos_Zeta", "CharPos_Alpha"}, {80, 82}},
                                           MatchCase{{"CharPos_?eta"}, {81, 82}},
                                           MatchCase{{"CharPos_QZV_Hll_1_[ac]", "*_Hll_1_a"}, {0, 2, 16, 20, 52}},
                                           MatchCase{{"*a", "CharPos_Alpha"}, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36,
                                                                              40, 44, 48, 52, 56, 60, 64, 68, 72,
                                                                              76, 80, 81, 82}}));

// One pattern without a match refuses the whole call, even though CharPos_* in front of it does
// match. The message names the pattern at fault, not the first one.
TEST(RowsMatching, APatternThatMatchesNothingIsBadUsage) {
  try {
    // Reaching the line after this call means that nothing was thrown, so that line reports the
    // failure. The try block is there because the text of the exception is checked as well as its
    // type.
    RowsMatching({"CharPos_*", "CharPos_Mine*"});
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), "no candidate matches the pattern 'CharPos_Mine*' (see charpos --list); did you forget --candidate FILE?");
  }
}

// A pattern that matches nothing: what it was probably meant to be.
TEST(RowsMatching, SuggestsWhatAPatternThatMatchesNothingMeant) {
  // The suggestions for CharPos_alpha, CharPos_Alp and CharPos_Zetta name rows of this file, so
  // they can be made only while it is added.
  AddedCandidateRows added({Objects + "/libseveral.so"});
  // The cases run through the kinds of slip: wrong case, a name cut short, a letter left out, a
  // letter doubled. A name cut short is answered with a star added, followed by the number of rows
  // when several match (4 for CharPos_QZV_Hll_1) or by the name when one does. CharPos_WQB_SSE_2_*
  // resembles no suggestion and gets the general question about --candidate.
  const struct {
    const char* Pattern;
    // The end of the message, after the part that is the same for every pattern.
    const char* Said;
  } cases[] = {
      {"CharPos_alpha", "did you mean 'CharPos_Alpha'?"},
      {"CharPos_QZV_Hll_1", "did you mean 'CharPos_QZV_Hll_1*' (4 rows)?"},
      {"CharPos_Alp", "did you mean 'CharPos_Alp*' (CharPos_Alpha)?"},
      {"CharPos_QZV_Hl_1_a", "did you mean 'CharPos_QZV_Hll_1_a'?"},
      {"CharPos_Zetta", "did you mean 'CharPos_Zeta'?"},
      {"CharPos_WQB_SSE_2_*", "did you forget --candidate FILE?"},
      {"charpos_wqb_*", "did you mean 'charpos_wqb_*' in another case (24 rows)?"},
  };
  // A try block per pattern, with failures that do not end the test, lets one run report every
  // wrong suggestion.
  for (const auto& c : cases) {
    try {
      RowsMatching({c.Pattern});
      ADD_FAILURE() << c.Pattern << " matched";
    } catch (const ELongOptionUsage& e) {
      // The right-hand side is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(e.what(), "no candidate matches the pattern '" + std::string(c.Pattern) + "' (see charpos --list); " +
                              c.Said);
    }
  }
}

// The built-in table and one added file are listed together, because the last column differs: a
// built-in row shows its name without the final letter part, an added row the path of its file.
TEST(ListCommand, OneTabSeparatedLinePerRowWithItsSource) {
  const std::string file = Objects + "/examples/libexample_asm.so";
  AddedCandidateRows added({file});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(RunListCommand(out), 0);
  // The same stream was just written to; it has to be repositioned before it can be read, and
  // reading has to start at the first line.
  std::rewind(out);
  std::vector<std::string> lines;
  // fgets keeps the newline, which the expected lines therefore contain. A line of more than 511
  // characters would come back in two pieces and upset the count below.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
  std::fclose(out);
  // 80 built-in rows and the one of the example file. An assertion that ends the test, since
  // entries 0 and 80 are read next.
  ASSERT_EQ(lines.size(), 81u);
  // The address is taken from the table at run time, as it depends on how the program was linked
  // and loaded. The fourth column is its last character: an address ending in A4 shows 4.
  const std::string first = AddressText(CandidateTable[0].Entry);
  EXPECT_EQ(lines[0], "1\tCharPos_QZV_Hll_1_a\t" + first + "\t" + first.back() + "\tCharPos_QZV_Hll_1\n");
  // Index 80 is printed as number 81: the listing counts from 1, CandidateRowAt from 0.
  const std::string last = AddressText(CandidateRowAt(80).Entry);
  EXPECT_EQ(lines[80], "81\tCharPos_Example_Asm_1\t" + last + "\t" + last.back() + "\t" + file + "\n");
}

// What RunHeadlessCommands printed and returned for one command line.
struct CommandRun {
  int ExitCode = -1;
  std::string Out, Err;
};

// Reads the file from its start and then closes it, which also deletes a file made by tmpfile. The
// caller must not use the file afterwards, so one call per file.
std::string TextOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Output and error text go to separate files, so a test can require that one of them stayed empty.
// Usage errors found by RunHeadlessCommands are seen here as a user sees them, as exit code and
// printed message, not as an exception.
CommandRun RunCommandLine(const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CommandRun run;
  run.ExitCode = RunHeadlessCommands(ParseLongOptions(arguments, CharPosLongOptions()), out, err);
  run.Out = TextOf(out);
  run.Err = TextOf(err);
  return run;
}

// A command line to be refused, without the --list the test puts in front, and its message without
// the "charpos: " and the newline the test adds.
struct UsageCase {
  std::vector<std::string> Arguments;
  std::string Message;
};

// Googletest finds this overload through the argument's type, so it must stay in the same
// namespace as UsageCase.
void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const std::string& a : c.Arguments) *os << a << ' ';
}

class TimingCommandUsage : public ::testing::TestWithParam<UsageCase> {};

// Refused before anything runs (the --list in front prints nothing), with the
// option and the value at fault named.
TEST_P(TimingCommandUsage, IsRefusedBeforeAnythingRuns) {
  std::vector<std::string> arguments{"--list"};
  arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
  const CommandRun run = RunCommandLine(arguments);
  EXPECT_EQ(run.ExitCode, ExitUsage);
  // The whole error text is compared, so a second message or a usage listing after the first would
  // fail the case.
  EXPECT_EQ(run.Err, "charpos: " + GetParam().Message + "\n");
  EXPECT_EQ(run.Out, "");
}

// The first row of the built-in table; the tests further down rely on its index being 0.
const std::string A = "CharPos_QZV_Hll_1_a";
const std::string B = "CharPos_Nox_Hll_1_b";

// Values are refused by their spelling as well as by their size: "+4", "8 " and "1e1" fail
// although the numbers meant would be in range, while 0.05 and 601 lie just outside 0.1 to 600.
// Other cases have a good value but lack the command the option belongs to, such as --runs 3
// without --bench. A --compare pattern that matches several rows is answered with up to three
// names: both for 2 matches, three and an ellipsis for 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingCommandUsage,
    ::testing::Values(
        UsageCase{{"--bench", A, "--runs", "1"}, "--runs needs a whole number of at least 2, not '1'"},
        UsageCase{{"--bench", A, "--runs=0"}, "--runs needs a whole number of at least 2, not '0'"},
        UsageCase{{"--bench", A, "--runs", "-3"}, "--runs needs a whole number of at least 2, not '-3'"},
        UsageCase{{"--bench", A, "--runs", "2.5"}, "--runs needs a whole number of at least 2, not '2.5'"},
        UsageCase{{"--bench", A, "--runs", "five"}, "--runs needs a whole number of at least 2, not 'five'"},
        UsageCase{{"--bench", A, "--runs", "+4"}, "--runs needs a whole number of at least 2, not '+4'"},
        UsageCase{{"--bench", A, "--runs", "99999999999"},
                  "--runs needs a whole number of at least 2, not '99999999999'"},
        UsageCase{{"--bench", A, "--runs", "3", "--runs", "4"}, "--runs is given more than once"},
        UsageCase{{"--validate", A, "--row-time-limit", "0"},
                  "--row-time-limit needs a number of seconds above 0, not '0'"},
        UsageCase{{"--validate", A, "--row-time-limit", "-5"},
                  "--row-time-limit needs a number of seconds above 0, not '-5'"},
        UsageCase{{"--check", A, "--row-time-limit", "nan"},
                  "--row-time-limit needs a number of seconds above 0, not 'nan'"},
        UsageCase{{"--check", A, "--row-time-limit", "inf"},
                  "--row-time-limit needs a number of seconds above 0, not 'inf'"},
        UsageCase{{"--check", A, "--row-time-limit", "3s"},
                  "--row-time-limit needs a number of seconds above 0, not '3s'"},
        UsageCase{{"--check", A, "--row-time-limit", "3", "--row-time-limit=4"}, "--row-time-limit is given more than once"},
        UsageCase{{"--runs", "3"}, "--runs goes with --bench"},
        // --rounds is the most rounds now, and a comparison runs at least four.
        UsageCase{{"--compare", A, B, "--rounds", "1"}, "--rounds needs a whole number of at least 4, not '1'"},
        UsageCase{{"--compare", A, B, "--rounds", "3"}, "--rounds needs a whole number of at least 4, not '3'"},
        UsageCase{{"--compare", A, B, "--rounds", "8 "}, "--rounds needs a whole number of at least 4, not '8 '"},
        UsageCase{{"--bench", A, "--rounds", "4"}, "--rounds goes with --compare"},
        UsageCase{{"--bench", A, "--budget", "0"}, "--budget needs a number of seconds from 0.1 to 600, not '0'"},
        UsageCase{{"--bench", A, "--budget", "0.05"}, "--budget needs a number of seconds from 0.1 to 600, not '0.05'"},
        UsageCase{{"--bench", A, "--budget=601"}, "--budget needs a number of seconds from 0.1 to 600, not '601'"},
        UsageCase{{"--bench", A, "--budget", "-2"}, "--budget needs a number of seconds from 0.1 to 600, not '-2'"},
        UsageCase{{"--compare", A, B, "--budget", "2,5"}, "--budget needs a number of seconds from 0.1 to 600, not '2,5'"},
        UsageCase{{"--bench", A, "--budget", "1e1"}, "--budget needs a number of seconds from 0.1 to 600, not '1e1'"},
        UsageCase{{"--bench", A, "--budget", "nan"}, "--budget needs a number of seconds from 0.1 to 600, not 'nan'"},
        UsageCase{{"--bench", A, "--budget", "3s"}, "--budget needs a number of seconds from 0.1 to 600, not '3s'"},
        UsageCase{{"--bench", A, "--budget", "2", "--budget", "3"}, "--budget is given more than once"},
        UsageCase{{"--budget", "2"}, "--budget goes with --bench or --compare"},
        UsageCase{{"--compare", A, B, "--precision", "0"}, "--precision needs a percentage from 0.01 to 50, not '0'"},
        UsageCase{{"--compare", A, B, "--precision", "1%"}, "--precision needs a percentage from 0.01 to 50, not '1%'"},
        UsageCase{{"--compare", A, B, "--precision", "51"}, "--precision needs a percentage from 0.01 to 50, not '51'"},
        UsageCase{{"--compare", A, B, "--precision", "."}, "--precision needs a percentage from 0.01 to 50, not '.'"},
        UsageCase{{"--bench", A, "--precision", "1"}, "--precision goes with --compare"},
        UsageCase{{"--validate", A, "--no-validate"}, "--no-validate goes with --bench or --compare"},
        UsageCase{{"--no-validate", "-B"}, "--no-validate goes with --bench or --compare"},
        UsageCase{{"--compare", A}, "--compare needs exactly two candidates, A and B, not 1"},
        UsageCase{{"--compare", A, B, A}, "--compare needs exactly two candidates, A and B, not 3"},
        UsageCase{{"--compare", "CharPos_Mine", B},
                  "no candidate matches the pattern 'CharPos_Mine' of --compare (see charpos --list); did you forget "
                  "--candidate FILE?"},
        UsageCase{{"--compare", A, "CharPos_QZV_Hll_1_[ab]"},
                  "the pattern 'CharPos_QZV_Hll_1_[ab]' of --compare matches 2 candidates (CharPos_QZV_Hll_1_a, "
                  "CharPos_QZV_Hll_1_b); it must name one"},
        UsageCase{{"--compare", "*_a", B},
                  "the pattern '*_a' of --compare matches 20 candidates (CharPos_QZV_Hll_1_a, CharPos_YXTU_IA32_1_a, "
                  "CharPos_WQB_MMX_1_a, ...); it must name one"},
        UsageCase{{"--bench", "CharPos_Mine*"}, "no candidate matches the pattern 'CharPos_Mine*' (see charpos --list); did you forget --candidate FILE?"},
        UsageCase{{"--json", "out.json"},
                  "--json needs a command whose results it exports: --bench, --compare, --standings, --counts, -B or -V"},
        // With a command without a window, -B is not carried out: nothing to export.
        UsageCase{{"--csv", "out.csv", "-B"},
                  "--csv needs a command whose results it exports: --bench, --compare, --standings, --counts, -B or -V"},
        UsageCase{{"--bench", A, "--json", "a.json", "--json", "b.json"}, "--json is given more than once"},
        UsageCase{{"--bench", A, "--compare", A, B, "--csv", "out.csv"},
                  "--csv exports one command: give --bench or --compare, not both"},
        UsageCase{{"--counts"}, "--counts needs a pattern, or --bench whose rows it counts"},
        UsageCase{{"--bench", A, "--counts", B}, "--counts with --bench counts the rows --bench times: give it no pattern"},
        UsageCase{{"--compare", A, B, "--counts", A}, "--counts goes with --bench, or alone, not with --compare"},
        UsageCase{{"--counts", "CharPos_Mine*"},
                  "no candidate matches the pattern 'CharPos_Mine*' (see charpos --list); did you forget --candidate "
                  "FILE?"},
        UsageCase{{"--html", "page.html"}, "--html goes with --standings"},
        UsageCase{{"--standings", "results", "--html", "a.html", "--html", "b.html"}, "--html is given more than once"},
        UsageCase{{"--mine", "CharPos_Own_*"}, "--mine goes with --standings"},
        UsageCase{{"--group", "vendor"}, "--group goes with --standings"},
        UsageCase{{"--standings", "results", "--group", "vendor", "--group", "family"}, "--group is given more than once"},
        UsageCase{{"--standings", "results", "--group", "Vendor"}, "--group takes vendor, family or features, not 'Vendor'"},
        // The --list in front of every case.
        UsageCase{{"--standings", "results"}, "--standings reads results and runs alone, not with --list"}));

// The counterpart of the refusals, with values on the limits: 4 rounds, a budget of 600, and the
// spellings "02" and ".5". The -B line with --json passes here because no command without a window
// stands beside it. CheckLongOptionUse is called directly, so the commands themselves are not
// carried out.
TEST(TimingCommandUsage, FittingOptionsPass) {
  const std::vector<std::vector<std::string>> fitting{
      {"-B", "--json", "out.json"},
      {"/v", "--csv", "out.csv", "--json", "out.json"},
      {"--bench", A, "--runs", "02", "--json", "out.json"},
      {"--compare", A, B, "--rounds=4", "--csv", "out.csv"},
      {"--compare", A, B, "--rounds", "40", "--precision", "0.5", "--budget", ".5"},
      {"--bench", A, "--budget", "600"},
      {"--counts", A, B, "--json", "counts.json"},
      {"--bench", A, "--counts", "--csv", "counts.csv"},
      {"--bench", A, "--compare", A, B, "-B"},  // two commands, nothing exported
      {"--standings", "results", "more", "--json", "st.json", "--csv", "st.csv", "--html", "st.html"},
      {"--standings", "results", "--mine", "A*", "--mine=B", "--group=features"},
  };
  for (const auto& arguments : fitting)
    EXPECT_NO_THROW(CheckLongOptionUse(ParseLongOptions(arguments, CharPosLongOptions()))) << arguments[0];
}

// The values as the commands read them, and the defaults --help states.
TEST(TimingCommandUsage, RowTimeLimitInSecondsAndItsDefault) {
  // Both ways of writing a value are read, as the next argument and after an equals sign. The
  // third line leaves the option out and gets the default of 30 seconds.
  EXPECT_EQ(ParseLongOptions({"--row-time-limit", "2.5"}, CharPosLongOptions()).Real("row-time-limit"), 2.5);
  EXPECT_EQ(ParseLongOptions({"--row-time-limit=120"}, CharPosLongOptions()).Real("row-time-limit"), 120);
  EXPECT_EQ(ParseLongOptions({"--list"}, CharPosLongOptions()).Real("row-time-limit"), 30);
}

// An option that was not given still has a value to read: --rounds yields 30 here on a --bench
// line, where giving it would be refused. "02" is read as 2.
TEST(TimingCommandUsage, CountsAndTheirDefaults) {
  const ParsedArguments given = ParseLongOptions({"--bench", A, "--runs", "02"}, CharPosLongOptions());
  EXPECT_EQ(given.Whole("runs"), 2);
  EXPECT_EQ(given.Whole("rounds"), 30);
  EXPECT_EQ(BudgetOption(given).Seconds, DefaultStableBudgetSeconds);
  EXPECT_EQ(BudgetOption(given).MostBudgets, StableMostBudgets);
  EXPECT_EQ(given.Real("precision"), 1);
  EXPECT_EQ(ParseLongOptions({"--bench", A}, CharPosLongOptions()).Whole("runs"), 5);
  // 2.5 and 0.25 have exact binary forms, so comparing them for equality is sound.
  const ParsedArguments compare =
      ParseLongOptions({"--compare", A, B, "--budget", "2.5", "--precision=0.25"}, CharPosLongOptions());
  EXPECT_EQ(BudgetOption(compare).Seconds, 2.5);
  EXPECT_EQ(compare.Real("precision"), 0.25);
}

// A pattern with wildcards is accepted as long as one row fits: the set [a] admits a single
// letter, so it leads to row 0 just as the plain name does.
TEST(TimingCommandUsage, ACompareItemIsANameOrAPatternOfOneRow) {
  EXPECT_EQ(RowMatchingOne(A, "compare"), 0);
  EXPECT_EQ(RowMatchingOne("CharPos_QZV_Hll_1_[a]", "compare"), 0);
  // The index is looked up and then confirmed by name instead of being written out, so the test
  // does not depend on where this row stands in the table.
  const int b = RowMatchingOne(B, "compare");
  EXPECT_EQ(CandidateRowAt(b).Name, B);
  EXPECT_EQ(RowMatchingOne("*Nox_Hll_1_b", "compare"), b);
}

// --validate and --check in one command line: the exit code is the worst of
// the two, whichever of them fails and in whatever order they are given. The
// rows: a built-in one that passes both, one of libbroken.so that fails both
// (it changes ESI), and one that passes the fourteen tests but fails the strict
// check (it reads past what a candidate may read).
const std::string Passes = "CharPos_QZV_Hll_1_a";
const std::string FailsBoth = "CharPos_Broken_ChangesEsi";
const std::string FailsCheckOnly = "CharPos_Broken_ReadsPastAllowance";

// A command line with both commands, the exit code they share and the result lines expected from
// them.
struct MixedCase {
  std::vector<std::string> Arguments;
  int ExitCode;
  // "name TAB Passed" or "name TAB Failed" per line printed, the validate
  // lines before the check lines.
  std::vector<std::string> Results;
};

void PrintTo(const MixedCase& c, std::ostream* os) {
  for (const std::string& a : c.Arguments) *os << a << ' ';
}

// The candidates run inside the test process, so the x87 control word is set to the tool's for
// each case. TearDown also runs after a failed expectation, so the next test starts from the
// default word. It sets that default, not whatever was there before SetUp.
class ValidateAndCheck : public ::testing::TestWithParam<MixedCase> {
 protected:
  void SetUp() override { SetX87ControlWord(ToolControlWord); }
  void TearDown() override { SetX87ControlWord(DefaultControlWord); }
};

TEST_P(ValidateAndCheck, ExitCodeIsOneWhenEitherFails) {
  // Supplies the CharPos_Broken_ rows; without it their names would match nothing and the command
  // line would be refused.
  AddedCandidateRows added({Objects + "/libbroken.so"});
  const CommandRun run = RunCommandLine(GetParam().Arguments);
  EXPECT_EQ(run.ExitCode, GetParam().ExitCode) << run.Err;
  std::vector<std::string> results;
  // Takes the output apart at its newlines. Text after the last newline would not be looked at.
  for (size_t from = 0, end; (end = run.Out.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = run.Out.substr(from, end - from);
    // Position of the second tab, so that the line is cut after the verdict and details behind it
    // do not matter. With no second tab this is npos, and substr then keeps the whole line.
    const size_t second = line.find('\t', line.find('\t') + 1);
    results.push_back(line.substr(0, second));
  }
  EXPECT_EQ(results, GetParam().Results);
}

// Built from the names above, so it has to stay below them: strings at namespace level are
// initialized in the order they are written.
const std::string PassesPassed = Passes + "\tPassed";
const std::string FailsBothFailed = FailsBoth + "\tFailed";

// The cases with the two commands swapped expect identical results, since the validate lines come
// first whichever option is given first. A failure followed by a success must still give 1, so the
// exit code cannot simply be that of the last row or command. In the last case --check names the
// failing row first, yet its line comes last: the rows are taken in list order, where the built-in
// one precedes those of the added file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateAndCheck,
    ::testing::Values(
        MixedCase{{"--validate", FailsBoth, "--check", Passes}, 1, {FailsBothFailed, PassesPassed}},
        MixedCase{{"--check", Passes, "--validate", FailsBoth}, 1, {FailsBothFailed, PassesPassed}},
        MixedCase{{"--validate", Passes, "--check", FailsCheckOnly},
                  1, {PassesPassed, FailsCheckOnly + "\tFailed"}},
        MixedCase{{"--check", FailsCheckOnly, "--validate", Passes},
                  1, {PassesPassed, FailsCheckOnly + "\tFailed"}},
        // The row that fails only the strict check passes --validate.
        MixedCase{{"--validate", FailsCheckOnly, "--check", Passes},
                  0, {FailsCheckOnly + "\tPassed", PassesPassed}},
        MixedCase{{"--check", Passes, "--validate", Passes}, 0, {PassesPassed, PassesPassed}},
        // A failing row before a passing one in the same command (the rows of
        // a file come in name order).
        MixedCase{{"--validate", FailsBoth, "CharPos_Broken_ComparesEax", "--check", Passes},
                  1, {FailsBothFailed, "CharPos_Broken_ComparesEax\tPassed", PassesPassed}},
        MixedCase{{"--check=" + FailsBoth, Passes, "--validate=" + Passes},
                  1, {PassesPassed, PassesPassed, FailsBothFailed}}));

}  // namespace
