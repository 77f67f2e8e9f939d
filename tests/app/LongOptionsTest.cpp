/*
 * Runs command lines, given as lists of strings, through the long-option parser and compares the
 * outcome with expected values. Most tests are tables of cases: a parameter struct holds the
 * arguments and the expected result, one test body handles them, and a PrintTo overload labels a
 * case in failure output. Two small tables defined here fix the parsing and rule behaviour, while
 * the tests on unknown options and on the help text use the program's own table from
 * CharPosLongOptions. Refusals are matched on the full text of ELongOptionUsage, so rewording a
 * message means changing the cases too. Later tests read numbers back from the parsed result and
 * check how help text takes its figures from a table.
 */
#include "platform/LongOptions.h"
#include "app/HeadlessCommands.h"
#include "platform/X87.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Has at least one option of each kind the parser cases use. Two plain lists are there so that one
// list can be followed by another. The lines carry no number ranges or help text, so these cases
// depend on parsing alone.
const std::vector<LongOptionSpec> Table{
    {"help", LongOptionKind::Flag},
    {"candidate", LongOptionKind::Value},
    {"check", LongOptionKind::List},
    {"validate", LongOptionKind::List},
    {"counts", LongOptionKind::OptionalList},
};

// One accepted command line with both halves of its expected result. An argument ends up either
// under an option in Options or, untouched, in Others.
struct ParseCase {
  const char* What;
  Strings Arguments;
  // Keyed by the name without its hyphens. A flag that was given has an entry with an empty list,
  // which differs from having no entry: "--help" gives {"help", {}}.
  std::map<std::string, Strings> Options;
  // What the parser did not take, in the order typed. Order matters because the vectors are
  // compared element by element.
  Strings Others;
};

// A case shows as what it shows in test lists and failure messages, not as
// its raw bytes (which hold addresses and change from build to build).
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.What; }

class ParsesLongOptions : public ::testing::TestWithParam<ParseCase> {};

// Both containers are compared whole, so an extra option or a leftover argument fails a case just
// as a missing one does. The checks are non-fatal, so a wrong Options still lets Others be
// reported.
TEST_P(ParsesLongOptions, IntoOptionsAndTheRest) {
  const ParseCase& c = GetParam();
  const ParsedArguments parsed = ParseLongOptions(c.Arguments, Table);
  EXPECT_EQ(parsed.Options, c.Options) << c.What;
  EXPECT_EQ(parsed.Others, c.Others) << c.What;
}

// In the optional-list case "--counts A* B -V --counts --check C", the switch -V ends the first
// list and goes to Others, and the second --counts adds nothing, which leaves counts as A* and B.
// Once a switch has ended a list, later plain words are not items either: "tail" after "/c" stays
// in Others. The name function numbers the cases because test names may not hold the spaces and
// punctuation of the What labels.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsesLongOptions,
    ::testing::Values(
        ParseCase{"nothing", {}, {}, {}},
        ParseCase{"switches only stay for the window", {"-C", "/b", "extra"}, {}, {"-C", "/b", "extra"}},
        ParseCase{"a flag", {"--help"}, {{"help", {}}}, {}},
        ParseCase{"an optional list with items or none",
                  {"--counts", "A*", "B", "-V", "--counts", "--check", "C"},
                  {{"counts", {"A*", "B"}}, {"check", {"C"}}},
                  {"-V"}},
        ParseCase{"values repeat, in any position",
                  {"-V", "--candidate", "a.so", "/c", "--candidate=b.so"},
                  {{"candidate", {"a.so", "b.so"}}},
                  {"-V", "/c"}},
        ParseCase{"a value may start with a hyphen or a slash",
                  {"--candidate", "-odd.so", "--candidate", "/abs/x.so"},
                  {{"candidate", {"-odd.so", "/abs/x.so"}}},
                  {}},
        ParseCase{"a list runs up to the next option",
                  {"--check", "CharPos_A*", "CharPos_B?", "--candidate", "x.so"},
                  {{"check", {"CharPos_A*", "CharPos_B?"}}, {"candidate", {"x.so"}}},
                  {}},
        ParseCase{"a list ends at a switch, in either form",
                  {"--validate", "A*", "-V", "--check", "B*", "/c", "tail"},
                  {{"validate", {"A*"}}, {"check", {"B*"}}},
                  {"-V", "/c", "tail"}},
        ParseCase{"a list given twice gathers its items", {"--check=A*", "--check", "B*"}, {{"check", {"A*", "B*"}}}, {}},
        ParseCase{"\"--\" alone and other arguments are left for the window",
                  {"--", "--candidate", "x.so", "-", "x--y", "--"},
                  {{"candidate", {"x.so"}}},
                  {"--", "-", "x--y", "--"}},
        ParseCase{"only a hyphen or slash and a letter is a switch that ends a list",
                  {"--check", "-*", "/?", "-V"},
                  {{"check", {"-*", "/?"}}},
                  {"-V"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "Case" + std::to_string(info.index); });

// A command line that must be refused, with the exact text expected from the exception. Two
// parameterized suites share it, one on the small table here and one on the program's.
struct UsageCase {
  Strings Arguments;
  const char* Message;
};

// The arguments, as typed, tell the cases apart.
void PrintTo(const UsageCase& c, std::ostream* os) {
  // Joins the arguments with single spaces, with none before the first, so {"--check", "-B"}
  // prints as "--check -B".
  for (size_t i = 0; i < c.Arguments.size(); ++i) *os << (i ? " " : "") << c.Arguments[i];
}

class RefusesLongOptions : public ::testing::TestWithParam<UsageCase> {};

// Only ELongOptionUsage is caught, so an exception of another type escapes the body and is
// reported as a failure by the test framework.
TEST_P(RefusesLongOptions, NamingTheOption) {
  const UsageCase& c = GetParam();
  try {
    ParseLongOptions(c.Arguments, Table);
    // Reached when the parser returns normally. Without it, an accepted command line would pass
    // the test with nothing checked.
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

// A value may start with a hyphen, yet "--candidate --check A" is refused, since a following long
// option is not taken as the value. Each use of a list needs an item of its own: in "--check A*
// --check" the second one fails although an item was already gathered. A bare --counts is fine,
// but "--counts=" promises an item and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, RefusesLongOptions,
                         ::testing::Values(UsageCase{{"--candidate"}, "--candidate needs a value"},
                                           UsageCase{{"--candidate", "--check", "A"}, "--candidate needs a value"},
                                           UsageCase{{"--candidate="}, "--candidate needs a value"},
                                           UsageCase{{"--check"}, "--check needs at least one item"},
                                           UsageCase{{"--check", "-B"}, "--check needs at least one item"},
                                           UsageCase{{"--validate="}, "--validate needs at least one item"},
                                           UsageCase{{"--check", "A*", "--check"}, "--check needs at least one item"},
                                           UsageCase{{"--counts="}, "--counts needs at least one item"},
                                           UsageCase{{"--help=yes"}, "--help takes no value"}));

// A misspelt option is refused by name, with the option the user most likely
// meant; the table here is the program's own.
class RefusesUnknownOptions : public ::testing::TestWithParam<UsageCase> {};

// Uses the program's table, so renaming or adding an option there can change which suggestion is
// expected here.
TEST_P(RefusesUnknownOptions, NamingItAndTheNearestOption) {
  const UsageCase& c = GetParam();
  try {
    ParseLongOptions(c.Arguments, CharPosLongOptions());
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

// The name in the message stops at the equals sign, so "--jsno=v.json" is reported as --jsno; with
// nothing before the sign, as in "--=x", the whole argument is quoted. A suggestion appears for
// swapped, dropped or extra characters, another letter case, or a cut-off name such as --cand.
// Names too short or too far from the table, such as --c and --frobnicate, get none. Valid
// arguments before the bad one do not hide it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesUnknownOptions,
    ::testing::Values(UsageCase{{"--chek", "CharPos_Mine*"}, "unknown option --chek (did you mean --check?)"},
                      UsageCase{{"--candidate", "x.so", "--canidate", "y.so"},
                                "unknown option --canidate (did you mean --candidate?)"},
                      UsageCase{{"--valdiate", "A*"}, "unknown option --valdiate (did you mean --validate?)"},
                      UsageCase{{"--jsno=v.json"}, "unknown option --jsno (did you mean --json?)"},
                      UsageCase{{"--Check", "A*"}, "unknown option --Check (did you mean --check?)"},
                      UsageCase{{"--cand", "x.so"}, "unknown option --cand (did you mean --candidate?)"},
                      UsageCase{{"--list", "--verison"}, "unknown option --verison (did you mean --version?)"},
                      UsageCase{{"--x=1"}, "unknown option --x"},
                      UsageCase{{"--c"}, "unknown option --c"},
                      UsageCase{{"-V", "--frobnicate"}, "unknown option --frobnicate"},
                      UsageCase{{"--=x"}, "unknown option --=x"},
                      UsageCase{{"---check", "A*"}, "unknown option ---check (did you mean --check?)"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return "Case" + std::to_string(info.index); });

// How --help lists one option: the text from column 25 on, beside the name
// when two spaces fit between them, else on the next line.
struct HelpEntryCase {
  // Label for the case, also printed when the comparison fails.
  const char* What;
  LongOptionSpec Option;
  // The exact text expected, including indentation and the final newline; empty when the option is
  // not to be listed.
  const char* Entry;
};

void PrintTo(const HelpEntryCase& c, std::ostream* os) { *os << c.What; }

class ListsAnOptionForHelp : public ::testing::TestWithParam<HelpEntryCase> {};

// Passes the option by itself, without a table, so the entry has to be built from that one line.
TEST_P(ListsAnOptionForHelp, InItsColumns) {
  const HelpEntryCase& c = GetParam();
  EXPECT_EQ(LongOptionHelpEntry(c.Option), c.Entry) << c.What;
}

// The limit counts the two leading spaces. "  --abcdefg PATTERN..." is 2 + 9 + 1 + 10 = 22
// characters, and two spaces bring the text to column 25. "  --validate PATTERN..." is 23, so its
// text moves to the next line behind 24 spaces. Further lines of a text get the same 24 spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListsAnOptionForHelp,
    ::testing::Values(
        HelpEntryCase{"a flag", {"help", LongOptionKind::Flag, "", "print this text and end"},
                      "  --help                print this text and end\n"},
        HelpEntryCase{"a value, the text over two lines",
                      {"csv", LongOptionKind::Value, "NAME.csv", "as one JSON document,\nor as NAME.csv"},
                      "  --csv NAME.csv        as one JSON document,\n"
                      "                        or as NAME.csv\n"},
        HelpEntryCase{"a name of 22 characters keeps its text beside it",
                      {"abcdefg", LongOptionKind::List, "PATTERN...", "text"}, "  --abcdefg PATTERN...  text\n"},
        HelpEntryCase{"one more and the text goes below",
                      {"validate", LongOptionKind::List, "PATTERN...", "the fourteen\ntests"},
                      "  --validate PATTERN...\n"
                      "                        the fourteen\n"
                      "                        tests\n"},
        HelpEntryCase{"no help of its own: not listed", {"runs", LongOptionKind::Value, "N", ""}, ""}),
    [](const ::testing::TestParamInfo<HelpEntryCase>& info) { return "Case" + std::to_string(info.index); });

// Every option of charpos is told about in --help: those with a text of their
// own listed once with their value name, the others inside another's text.
TEST(CharPosHelp, TellsAboutEveryOption) {
  const std::string help = CharPosHelpText();
  for (const LongOptionSpec& option : CharPosLongOptions()) {
    // Gives "--csv NAME.csv" for an option with a value name and just "--help" for one without.
    // ValueName is dereferenced, so an option without one needs an empty string, not a null
    // pointer.
    const std::string named = std::string("--") + option.Name + (*option.ValueName ? " " : "") + option.ValueName;
    EXPECT_NE(help.find(named), std::string::npos) << named;
    // An option without its own text is checked by name only. Its entry would be an empty string,
    // which is found at every position, so the check for a second listing below would fail.
    if (!*option.Help) continue;
    // The whole table goes along, because a text may name figures of the table's options, and the
    // entry must come out expanded as it is in the full help.
    const std::string entry = LongOptionHelpEntry(option, CharPosLongOptions());
    const size_t at = help.find(entry);
    // Fatal on purpose: with npos, at + 1 would wrap round to 0 and help[at - 1] would read
    // outside the string.
    ASSERT_NE(at, std::string::npos) << named;
    EXPECT_EQ(help.find(entry, at + 1), std::string::npos) << named << " is listed twice";
    // The entry must begin a line; a match in the middle of one would not be a listing.
    EXPECT_TRUE(at == 0 || help[at - 1] == '\n') << named;
  }
}

// The defaults and ranges --help states are the table's, in the words they
// have always had; a figure changed in the table changes them with it.
TEST(CharPosHelp, StatesTheTablesFigures) {
  // A brace marks a figure to be expanded, so the finished text may hold no opening brace at all,
  // not even a literal one.
  const std::string help = CharPosHelpText();
  EXPECT_EQ(help.find('{'), std::string::npos) << "a figure was left unexpanded";
  // Some of these phrases span a line break with its 24 spaces of indentation, so rewrapping the
  // help text fails the test even when the figures are right.
  for (const char* said : {"(--runs N, default 5,\n                        at least 2)",
                           "(--budget SECONDS, default 5, 0.1 to 600)",
                           "(default 1,\n                        0.01 to 50), at least 4 rounds",
                           "N (default 30, at least 4); --budget",
                           "may take (default 30); a row"})
    EXPECT_NE(help.find(said), std::string::npos) << said;
}

// The rules a table line carries, on a table of its own: what an option goes
// with, what it excludes, a value given once, a number's kind and range.
const LongOptionTable RuleTable{
    {"run", LongOptionKind::List, "PATTERN..."},
    {"race", LongOptionKind::List, "A B"},
    {"read", LongOptionKind::List, "PATH..."},
    LongOptionSpec{"read-alone", LongOptionKind::Flag}.Without("run race", "reads alone, not with --%s"),
    LongOptionSpec{"quiet", LongOptionKind::Flag}.Without("read"),
    LongOptionSpec{"laps", LongOptionKind::Value, "N"}.Whole(2).Defaults(5).With("run"),
    LongOptionSpec{"cpu", LongOptionKind::Value, "C"}.Whole(-1, 7),
    LongOptionSpec{"pace", LongOptionKind::Value, "S"}.Real(0.1, 600, "a number of seconds").Defaults(5).With("run race"),
    LongOptionSpec{"limit", LongOptionKind::Value, "S"}.RealAbove(0, "a number of seconds").Defaults(30),
    LongOptionSpec{"out", LongOptionKind::Value, "FILE"}.File().GivenOnce().With("run race read"),
    {"tag", LongOptionKind::Value, "TEXT"},
};

// A command line for RuleTable, with the refusal it should meet, if any.
struct RuleCase {
  Strings Arguments;
  const char* Message;  // empty: taken
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  for (size_t i = 0; i < c.Arguments.size(); ++i) *os << (i ? " " : "") << c.Arguments[i];
}

class ChecksTheTablesRules : public ::testing::TestWithParam<RuleCase> {};

// Parsing and rule checking run inside one try block, so a case does not tell which of the two
// steps refused. A case here must parse under RuleTable before its rules can be judged.
TEST_P(ChecksTheTablesRules, NamingTheOptionAndValue) {
  const RuleCase& c = GetParam();
  // As in the program, whose control word unmasks the invalid operation that
  // an ordered comparison with "nan" raises.
  X87ControlWordScope tool(ToolControlWord);
  try {
    CheckLongOptionRules(ParseLongOptions(c.Arguments, RuleTable));
    // Runs when nothing was thrown, and then passes only if the case expected acceptance. A
    // refusal of a case with an empty message fails in the handler below, where the text is
    // compared with "".
    EXPECT_STREQ("", c.Message) << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

// One of the options named in With is enough: --pace is taken with --race alone. Ranges include
// both ends, so 0.1 and 600 pass for --pace, while --limit must be above 0 and refuses 0 itself.
// Numeric options may be given once even without GivenOnce, as the repeated --laps shows, whereas
// --tag may repeat. "1e1" is refused although it would be 10 and in range, so exponents are not
// accepted. An empty value gets the number message for --laps but "needs a value" for --tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecksTheTablesRules,
    ::testing::Values(
        RuleCase{{"--run", "A", "--laps", "3", "--pace=0.1", "--limit", "0.5", "--cpu", "-1", "--out", "f"}, ""},
        RuleCase{{"--tag", "a", "--tag", "b", "--race", "A", "B", "--pace", "600"}, ""},
        RuleCase{{"--laps", "3"}, "--laps goes with --run"},
        RuleCase{{"--read", "p", "--pace", "1"}, "--pace goes with --run or --race"},
        RuleCase{{"--out", "f"}, "--out goes with --run, --race or --read"},
        RuleCase{{"--read", "p", "--read-alone", "--race", "A", "B"}, "--read-alone reads alone, not with --race"},
        RuleCase{{"--read", "p", "--quiet"}, "--quiet does not go with --read"},
        // What an option goes with is judged before its value.
        RuleCase{{"--laps", "x"}, "--laps goes with --run"},
        RuleCase{{"--run", "A", "--laps", "3", "--laps", "3"}, "--laps is given more than once"},
        RuleCase{{"--read", "p", "--out", "a", "--out=b"}, "--out is given more than once"},
        RuleCase{{"--run", "A", "--laps", "1"}, "--laps needs a whole number of at least 2, not '1'"},
        RuleCase{{"--run", "A", "--laps="}, "--laps needs a whole number of at least 2, not ''"},
        RuleCase{{"--run", "A", "--laps", "-3"}, "--laps needs a whole number of at least 2, not '-3'"},
        RuleCase{{"--cpu", "8"}, "--cpu needs a whole number from -1 to 7, not '8'"},
        RuleCase{{"--cpu", "-2"}, "--cpu needs a whole number from -1 to 7, not '-2'"},
        RuleCase{{"--run", "A", "--pace", "0.09"}, "--pace needs a number of seconds from 0.1 to 600, not '0.09'"},
        RuleCase{{"--run", "A", "--pace", "1e1"}, "--pace needs a number of seconds from 0.1 to 600, not '1e1'"},
        RuleCase{{"--run", "A", "--pace", "1.2.3"}, "--pace needs a number of seconds from 0.1 to 600, not '1.2.3'"},
        RuleCase{{"--limit", "0"}, "--limit needs a number of seconds above 0, not '0'"},
        RuleCase{{"--limit", "nan"}, "--limit needs a number of seconds above 0, not 'nan'"},
        RuleCase{{"--limit", "inf"}, "--limit needs a number of seconds above 0, not 'inf'"},
        RuleCase{{"--run", "A", "--pace", "nan"}, "--pace needs a number of seconds from 0.1 to 600, not 'nan'"},
        RuleCase{{"--limit", "1e400"}, "--limit needs a number of seconds above 0, not '1e400'"},
        RuleCase{{"--tag="}, "--tag needs a value"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "Case" + std::to_string(info.index); });

// The readers take the value given, else the table's default; asking for a
// number the table does not have, or one without a default that was not
// given, is the program's own mistake.
TEST(ParsedArguments, NumbersAreTheValueGivenOrTheTablesDefault) {
  // CheckLongOptionRules is not called here; the readers work on the parsed result directly. The
  // --limit option is left out so that its default of 30 is read next to values that were given.
  const ParsedArguments given = ParseLongOptions({"--run", "A", "--laps=7", "--pace", "2.5", "--cpu", "-1"}, RuleTable);
  EXPECT_EQ(given.Whole("laps"), 7);
  EXPECT_EQ(given.Real("pace"), 2.5);
  // A negative number is a real value here, so -1 cannot double as a sign for "not given".
  EXPECT_EQ(given.Whole("cpu"), -1);
  EXPECT_EQ(given.Real("limit"), 30);
  const ParsedArguments none = ParseLongOptions({}, RuleTable);
  EXPECT_EQ(none.Whole("laps"), 5);
  EXPECT_EQ(none.Real("pace"), 5);
  EXPECT_THROW(none.Whole("cpu"), std::logic_error);
  // The kind must match too: --pace is declared with Real, so asking for it as a whole number
  // throws even though its default is 5.
  EXPECT_THROW(none.Whole("pace"), std::logic_error);
  EXPECT_THROW(none.Real("tag"), std::logic_error);
  // A bad value typed by the user ends in the usage error, unlike the wrong requests above, which
  // end in std::logic_error.
  EXPECT_THROW(ParseLongOptions({"--run", "A", "--laps", "x"}, RuleTable).Whole("laps"), ELongOptionUsage);
  // For text, the fallback comes from the caller, not from the table.
  EXPECT_EQ(given.Text("tag", "none"), "none");
}

// A help text names a figure of the table instead of repeating it.
TEST(OptionFigures, AreTakenFromTheTable) {
  // The part before the dot is the option's name and the part after it is the figure wanted; the
  // text around the braces is kept as it is.
  EXPECT_EQ(ExpandOptionFigures("(default {laps.default}, at least {laps.least})", RuleTable), "(default 5, at least 2)");
  EXPECT_EQ(ExpandOptionFigures("{pace.least} to {pace.most}, {cpu.least}", RuleTable), "0.1 to 600, -1");
  EXPECT_EQ(ExpandOptionFigures("no figure", RuleTable), "no figure");
  // In order: an option not in the table, one without a default, one without an upper bound, one
  // without a number, a figure with no part named, and a brace never closed. All of them throw, so
  // a slip in a help text cannot pass through as plain text.
  for (const char* wrong : {"{lap.default}", "{cpu.default}", "{laps.most}", "{tag.default}", "{laps}", "{laps.default"})
    EXPECT_THROW(ExpandOptionFigures(wrong, RuleTable), std::logic_error) << wrong;
  // Picked by position, counting from 0, so a line inserted above "laps" in RuleTable makes this
  // another option.
  const LongOptionSpec laps = RuleTable[5];
  // The copy gets a default of 9 while the table says 5. The expected 9 shows that an entry built
  // from one option takes the figures of that option and not those of RuleTable.
  EXPECT_EQ(LongOptionHelpEntry(LongOptionSpec{laps.Name, laps.Kind, "N", "laps (default {laps.default})"}
                                    .Whole(2)
                                    .Defaults(9)),
            "  --laps N              laps (default 9)\n");
}

// Values gives an empty list for an absent option instead of throwing. A flag that was given has
// no values either, so Has is the call that tells the two apart.
TEST(ParsedArguments, ValuesOfAnOptionNotGivenAreEmpty) {
  const ParsedArguments parsed = ParseLongOptions({"--help"}, Table);
  EXPECT_TRUE(parsed.Has("help"));
  EXPECT_FALSE(parsed.Has("candidate"));
  EXPECT_TRUE(parsed.Values("candidate").empty());
}

}  // namespace
