/*
 * Feeds literal Linux status texts to the parsers for processor lists, the allowed-processors
 * field, steal ticks and the distribution name, so those results do not depend on the machine.
 * Malformed input must give an empty or absent value, not a partial one. The warning text is
 * checked on a record filled in by hand. The last test takes a real record, from the construction
 * of an EnvironmentWatch to its Finish, and compares it with the running process.
 */
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(EnvironmentTest, ProcessorLists) {
  // One bad piece empties the whole result: "0-3," gives no processors at all, not 0 to 3. A
  // newline at the end is accepted.
  struct Case {
    const char* text;
    std::vector<int> processors;
  } cases[] = {
      {"0-3", {0, 1, 2, 3}},
      {"0-2,8,10-11\n", {0, 1, 2, 8, 10, 11}},
      {"5", {5}},
      {"", {}},
      {"3-1", {}},  // backwards
      {"0,,2", {}},
      {"0-3,", {}},
      {"a-b", {}},
      {"-4", {}},
      {"0-99999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProcessorList(c.text), c.processors) << c.text;
}

TEST(EnvironmentTest, AllowedListFieldOfTheStatusText) {
  const std::string status =
      "Name:\tcharpos\nCpus_allowed:\t7fff\nCpus_allowed_list:\t0-14\nMems_allowed:\t1\n";
  EXPECT_EQ(ParseAllowedListField(status), std::optional<std::string>("0-14"));
  EXPECT_EQ(ParseAllowedListField("Name:\tx\n"), std::nullopt);
}

// The steal ticks are the eighth number after the label: 413 for the total, 21 for cpu0. The cpu13
// line stops after seven, so it has no steal value.
const char* const ProcStat =
    "cpu  1054408 106384 72551 3584532 3416 0 16558 413 0 0\n"
    "cpu0 70000 100 5000 200000 10 0 300 21 0 0\n"
    "cpu1 70000 100 5000 200000 10 0 300 0 0 0\n"
    "cpu12 1 2 3 4 5 6 7 99 0 0\n"
    "cpu13 1 2 3 4 5 6 7\n"
    "intr 123 4 5\n";

TEST(EnvironmentTest, StealTicksPerProcessorAndInAll) {
  // Processor -1 selects the "cpu" total line. A steal of 0 (cpu1) must stay distinct from no
  // value, which cpu13 and the unlisted cpu2 give.
  struct Case {
    int cpu;
    std::optional<long long> steal;
  } cases[] = {{-1, 413}, {0, 21}, {1, 0}, {12, 99}, {13, std::nullopt}, {2, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseStealTicks(ProcStat, c.cpu), c.steal) << c.cpu;
  // "cpu1" must not be taken for the start of "cpu12".
  EXPECT_EQ(ParseStealTicks("cpu12 1 2 3 4 5 6 7 99\n", 1), std::nullopt);
  // The eighth number is well formed here, but the bad fourth one before it already spoils the
  // line.
  EXPECT_EQ(ParseStealTicks("cpu0 1 2 3 x 5 6 7 8\n", 0), std::nullopt);
}

// PRETTY_NAME wins over NAME; without it, NAME is joined with VERSION if there is one. ID alone
// gives an empty name.
TEST(EnvironmentTest, DistributionName) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION=\"39 (Workstation)\"\n", "Fedora 39 (Workstation)"},
      {"NAME='Alpine'\n", "Alpine"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
      {"ID=debian\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDistribution(c.text), c.name) << c.text;
}

TEST(EnvironmentTest, PriorityWarningOnlyWhenNotObtained) {
  EnvironmentRecord record;
  record.NiceAsked = -2;
  record.NiceObtained = 0;
  record.PriorityRaised = false;
  EXPECT_EQ(PriorityWarning(record), "Could not raise the priority: running at nice 0 instead of -2");
  record.NiceObtained = std::nullopt;
  EXPECT_EQ(PriorityWarning(record), "Could not raise the priority: the nice value obtained is unknown (asked for -2)");
  record.NiceObtained = -2;
  record.PriorityRaised = true;
  EXPECT_EQ(PriorityWarning(record), "");
}

TEST(EnvironmentTest, RecordOfThisProcess) {
  const int cpu = CurrentProcessor();
  const EnvironmentWatch watch(cpu, CurrentNice(), CurrentNice());
  const EnvironmentRecord record = watch.Finish();
  ASSERT_FALSE(record.AllowedProcessors.empty());
  EXPECT_NE(std::find(record.AllowedProcessors.begin(), record.AllowedProcessors.end(), cpu),
            record.AllowedProcessors.end());
  EXPECT_EQ(record.ProcessorUsed, cpu);
  EXPECT_TRUE(record.PriorityRaised);  // it asked for what it had
  EXPECT_EQ(record.Kernel.rfind("Linux ", 0), 0u) << record.Kernel;
  // Stops the test here if there is no value, because the next line dereferences the optional.
  ASSERT_TRUE(record.StealSeconds.has_value());
  EXPECT_GE(*record.StealSeconds, 0);
}

}  // namespace
