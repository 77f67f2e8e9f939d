/*
 * Runs made-up command lines through ParseToolArguments for two sample tools, one with options and
 * file arguments, the other with neither. The table cases check whether a line is taken or refused
 * with the exact message; the plain tests check the values, defaults and leftover arguments, and
 * the help text. Parse builds the argv for the first kind of check and for the values, while
 * HelpOf catches what PrintToolHelp writes to stdout.
 */
#include "tools/common/ToolOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The names in braces are filled in when the help is printed: {runs.default} becomes 20 and
// {runs.least} becomes 2. "rounds" has no description, which keeps it out of the expected option
// list.
const ToolCommandLine Tool{
    "some-bench", "usage: some-bench [--runs N] [--rounds N] [--compare A B] [FILE]\n",
    "Times things, N runs (default {runs.default}).\n",
    ToolOptions({
        LongOptionSpec{"runs", LongOptionKind::Value, "N", "runs, default {runs.default} (at least {runs.least})"}
            .Whole(2)
            .Defaults(20),
        {"compare", LongOptionKind::List, "A B", "B against A"},
        LongOptionSpec{"rounds", LongOptionKind::Value, "N"}.Whole(2).Defaults(10).With("compare"),
    }),
    /*Positional=*/true};

const ToolCommandLine NoFiles{"no-files", "usage: no-files\n", "Takes nothing.\n", ToolOptions({})};

ParsedArguments Parse(const ToolCommandLine& tool, std::vector<std::string> arguments) {
  // The tool's name takes the place of argv[0]. It must go in before any pointer is taken, since
  // the insertion moves the strings.
  arguments.insert(arguments.begin(), tool.Name);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseToolArguments(tool, static_cast<int>(argv.size()), argv.data());
}

struct ToolCase {
  const ToolCommandLine* Tool;
  std::vector<std::string> Arguments;
  const char* Refusal;  // empty: taken
};

void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.Tool->Name;
  for (const std::string& a : c.Arguments) *os << ' ' << a;
}

class ReadsAToolsCommandLine : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ReadsAToolsCommandLine, OrRefusesItByName) {
  const ToolCase& c = GetParam();
  try {
    Parse(*c.Tool, c.Arguments);
    // Fails for a case that names a refusal, because the parse got this far without throwing.
    EXPECT_STREQ("", c.Refusal) << "taken";
  } catch (const EToolUsage& e) {
    EXPECT_STREQ(e.what(), c.Refusal);
  }
}

// An option that needs a value takes the next argument even if it looks like an option, so "--runs
// -h" complains about '-h' and shows no help.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsAToolsCommandLine,
    ::testing::Values(ToolCase{&Tool, {"--runs", "3", "file.txt", "--compare", "A", "B", "--rounds=4"}, ""},
                      ToolCase{&Tool, {"--runs", "-h"}, "--runs needs a whole number of at least 2, not '-h'"},
                      ToolCase{&Tool, {"--compare", "A", "B", "--rounds"}, "--rounds needs a value"},
                      ToolCase{&Tool, {"--round", "3"}, "unknown option --round (did you mean --rounds?)"},
                      ToolCase{&Tool, {"-x"}, "unknown option -x"},
                      ToolCase{&Tool, {"--rounds", "4"}, "--rounds goes with --compare"},
                      ToolCase{&Tool, {"--runs", "3", "--runs", "4"}, "--runs is given more than once"},
                      ToolCase{&Tool, {"--runs", "1"}, "--runs needs a whole number of at least 2, not '1'"},
                      ToolCase{&NoFiles, {"extra"}, "unknown option extra"},
                      ToolCase{&NoFiles, {"-5"}, "unknown option -5"},
                      // Beside -h an unknown option is still refused, but the
                      // rules and values are left unjudged.
                      ToolCase{&NoFiles, {"-h", "--bogus=1"}, "unknown option --bogus"},
                      ToolCase{&Tool, {"-h", "--runs", "1"}, ""}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ToolCommandLine, TakesValuesDefaultsAndFiles) {
  // "-5" is kept among the file arguments here, though the tool without files refuses it as an
  // unknown option.
  const ParsedArguments given = Parse(Tool, {"-5", "--runs=3", "file.txt"});
  EXPECT_EQ(given.Whole("runs"), 3);
  EXPECT_EQ(given.Others, (std::vector<std::string>{"-5", "file.txt"}));
  EXPECT_FALSE(given.Has("help"));
  EXPECT_EQ(Parse(Tool, {}).Whole("runs"), 20);
  EXPECT_TRUE(Parse(Tool, {"-h"}).Has("help"));
  EXPECT_TRUE(Parse(NoFiles, {"--help"}).Has("help"));
}

std::string HelpOf(const ToolCommandLine& tool) {
  std::FILE* saved = stdout;
  // Assigning to stdout works with glibc, where it is a variable; the C standard does not promise
  // it.
  stdout = std::tmpfile();
  const int code = PrintToolHelp(tool);
  // Also flushes what was written, so the reads below start at the first byte of the help.
  std::rewind(stdout);
  std::string text;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, stdout)) text.append(buffer, n);
  std::fclose(stdout);
  // Restored before the check below, so that a failure message reaches the real output.
  stdout = saved;
  EXPECT_EQ(code, 0);
  return text;
}

// --help: the usage, what the tool does and its options, the figures taken
// from the table.
TEST(ToolCommandLine, HelpListsTheOptionsWithTheTablesFigures) {
  // "--help" is listed although the tool's own table does not declare it.
  EXPECT_EQ(HelpOf(Tool),
            "usage: some-bench [--runs N] [--rounds N] [--compare A B] [FILE]\n"
            "Times things, N runs (default 20).\n"
            "\n"
            "Options:\n"
            "  --help                print this text and end (-h as well)\n"
            "  --runs N              runs, default 20 (at least 2)\n"
            "  --compare A B         B against A\n");
}

}  // namespace
