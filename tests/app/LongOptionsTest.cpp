#include "app/LongOptions.h"
#include "app/HeadlessCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

const std::vector<LongOptionSpec> Table{
    {"help", LongOptionKind::Flag},
    {"candidate", LongOptionKind::Value},
    {"check", LongOptionKind::List},
    {"validate", LongOptionKind::List},
    {"counts", LongOptionKind::OptionalList},
};

struct ParseCase {
  const char* What;
  Strings Arguments;
  std::map<std::string, Strings> Options;
  Strings Others;
};

// A case shows as what it shows in test lists and failure messages, not as
// its raw bytes (which hold addresses and change from build to build).
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.What; }

class ParsesLongOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesLongOptions, IntoOptionsAndTheRest) {
  const ParseCase& c = GetParam();
  const ParsedArguments parsed = ParseLongOptions(c.Arguments, Table);
  EXPECT_EQ(parsed.Options, c.Options) << c.What;
  EXPECT_EQ(parsed.Others, c.Others) << c.What;
}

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

struct UsageCase {
  Strings Arguments;
  const char* Message;
};

// The arguments, as typed, tell the cases apart.
void PrintTo(const UsageCase& c, std::ostream* os) {
  for (size_t i = 0; i < c.Arguments.size(); ++i) *os << (i ? " " : "") << c.Arguments[i];
}

class RefusesLongOptions : public ::testing::TestWithParam<UsageCase> {};

TEST_P(RefusesLongOptions, NamingTheOption) {
  const UsageCase& c = GetParam();
  try {
    ParseLongOptions(c.Arguments, Table);
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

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

TEST_P(RefusesUnknownOptions, NamingItAndTheNearestOption) {
  const UsageCase& c = GetParam();
  try {
    ParseLongOptions(c.Arguments, CharPosLongOptions());
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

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
  const char* What;
  LongOptionSpec Option;
  const char* Entry;
};

void PrintTo(const HelpEntryCase& c, std::ostream* os) { *os << c.What; }

class ListsAnOptionForHelp : public ::testing::TestWithParam<HelpEntryCase> {};

TEST_P(ListsAnOptionForHelp, InItsColumns) {
  const HelpEntryCase& c = GetParam();
  EXPECT_EQ(LongOptionHelpEntry(c.Option), c.Entry) << c.What;
}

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
    const std::string named = std::string("--") + option.Name + (*option.ValueName ? " " : "") + option.ValueName;
    EXPECT_NE(help.find(named), std::string::npos) << named;
    if (!*option.Help) continue;
    const std::string entry = LongOptionHelpEntry(option);
    const size_t at = help.find(entry);
    ASSERT_NE(at, std::string::npos) << named;
    EXPECT_EQ(help.find(entry, at + 1), std::string::npos) << named << " is listed twice";
    EXPECT_TRUE(at == 0 || help[at - 1] == '\n') << named;
  }
}

TEST(ParsedArguments, ValuesOfAnOptionNotGivenAreEmpty) {
  const ParsedArguments parsed = ParseLongOptions({"--help"}, Table);
  EXPECT_TRUE(parsed.Has("help"));
  EXPECT_FALSE(parsed.Has("candidate"));
  EXPECT_TRUE(parsed.Values("candidate").empty());
}

}  // namespace
