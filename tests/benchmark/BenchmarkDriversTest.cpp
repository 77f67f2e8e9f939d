// The three benchmark commands and Max Spread on fixture candidates with
// counters whose ticks are known, so values and spreads are known in advance.
#include "app/BenchmarkCommands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/Spread.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "report/NumberText.h"
#include "tests/benchmark/FixtureCandidates.h"
#include "tests/support/TestFolder.h"

namespace {

std::string ValueOf(const std::string& line) { return line.substr(line.rfind('\t') + 1); }
std::string NameOf(const std::string& line) { return line.substr(0, line.find('\t')); }

// 255 strings x 30000 x Base x factor / 1000 / Frequency: with Base 1000 at
// 1 MHz a factor of 1000 gives 7650, 1020 gives 7803, 1040 gives 7956,
// 1060 gives 8109.
constexpr int64_t Frequency = 1000000, Base = 1000;

class BenchmarkDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildBenchmarkStrings();
    OverrideDecimalSeparator('.');
    savedCandidate_ = CurrentCandidate;
  }
  void TearDown() override {
    OverrideDecimalSeparator(0);
    CurrentCandidate = savedCandidate_;
  }
  X87ControlWordScope toolControlWord_{ToolControlWord};
  CharPosFunction savedCandidate_ = nullptr;
};

TEST_F(BenchmarkDriversTest, TwoBenchmarksWithoutClearingShowTheirRunSpread) {
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1040, 1000}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.BenchmarkButtonClick();
  form.BenchmarkButtonClick();
  ASSERT_EQ(form.ReportRichEdit.Count(), 2);
  // Ordered by value: the second run, faster, moved to the top.
  EXPECT_EQ(ValueOf(form.ReportRichEdit[0]), "7650");
  EXPECT_EQ(ValueOf(form.ReportRichEdit[1]), "7956");
  // The spreads were taken before the ordering, in the order of the runs.
  EXPECT_EQ(form.SpreadBench1Edit.Text(), "7956");
  EXPECT_EQ(form.SpreadBench2Edit.Text(), "7650");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "3.9");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clYellow);
  EXPECT_EQ(form.FunctionNameEdit.Text(), "Empty_a");
  // Same name, same copy letter: the alignment spread qualifies as well.
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "3.9");
}

// A verdict left in the pane by Validate is no number: the ordering after the
// timing run raises the conversion error, which ends the command with the
// new line appended and the spreads already taken.
TEST_F(BenchmarkDriversTest, BenchmarkAfterAValidateEndsAtTheOrdering) {
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1000}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.ReportRichEdit.Add("Empty_b\tPassed");
  try {
    form.BenchmarkButtonClick();
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'Passed' is not a valid floating point value");
  }
  EXPECT_EQ(form.ReportRichEdit.Lines(),
            (std::vector<std::string>{"Empty_b\tPassed", "Empty_a\t" + AddressText(EmptyCandidate).substr(7) + "\t7650"}));
  // "Passe" counts 0 against 7650 for the two copies of "Empty".
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "200.0");
}

TEST_F(BenchmarkDriversTest, RepeatBenchAddsTwentyOrderedLinesOfTheSelectedCandidate) {
  // Runs alternate 7803 and 7650; the twentieth is the faster one.
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1020, 1000}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}, {"Empty_b", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.ReportRichEdit.Add("Empty_b\t0\t5000");  // an earlier line stays
  form.RepeatBenchButtonClick();
  ASSERT_EQ(form.ReportRichEdit.Count(), 21);
  EXPECT_EQ(form.ReportRichEdit[0], "Empty_b\t0\t5000");
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(NameOf(form.ReportRichEdit[k]), "Empty_a");
    EXPECT_EQ(ValueOf(form.ReportRichEdit[k]), k <= 10 ? "7650" : "7803") << k;
  }
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "2.0");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clGreen);
  EXPECT_EQ(form.FunctionNameEdit.Text(), "Empty_a");
  // The spreads taken once more over the ordered pane show its last pair of
  // the largest spread: the last 7650 above the last 7803. Taken only before
  // the last ordering, the new 7650 still at the bottom, they would show
  // 7803 over 7650.
  EXPECT_EQ(form.SpreadBench1Edit.Text(), "7650");
  EXPECT_EQ(form.SpreadBench2Edit.Text(), "7803");
  // Against the earlier line of copy b, the largest alignment spread is
  // the first pair of 5000 with a 7803.
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "43.8");
  EXPECT_EQ(form.AlignFunctionName1Edit.Text(), "Empty_b");
  EXPECT_EQ(form.AlignSpreadBench1Edit.Text(), "5000");
  EXPECT_EQ(form.AlignFunctionName2Edit.Text(), "Empty_a");
  EXPECT_EQ(form.AlignSpreadBench2Edit.Text(), "7803");
  EXPECT_EQ(form.Series1.Points().size(), 255u);
}

// Only the twentieth run is fast (7650, the others 7803), and the largest
// alignment spread is between it and an earlier 9000 of copy b. Taken before
// the last ordering, the new line still at the bottom, that pair reads 9000
// over 7650; Repeat Bench takes the alignment spread again over the ordered
// pane, where the 7650 has moved to the top.
TEST_F(BenchmarkDriversTest, RepeatBenchTakesTheAlignmentSpreadAgainOverTheOrderedPane) {
  std::vector<int64_t> factors(19, 1020);
  factors.push_back(1000);
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, factors));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.ReportRichEdit.Add("Empty_b\t0\t9000");
  form.RepeatBenchButtonClick();
  ASSERT_EQ(form.ReportRichEdit.Count(), 21);
  EXPECT_EQ(ValueOf(form.ReportRichEdit[0]), "7650");
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "16.2");
  EXPECT_EQ(form.AlignFunctionName1Edit.Text(), "Empty_a");
  EXPECT_EQ(form.AlignSpreadBench1Edit.Text(), "7650");
  EXPECT_EQ(form.AlignFunctionName2Edit.Text(), "Empty_b");
  EXPECT_EQ(form.AlignSpreadBench2Edit.Text(), "9000");
}

TEST_F(BenchmarkDriversTest, MaxSpreadKeepsTheLargestRunSpreadOfAllCandidates) {
  // 20 runs per candidate: the first alternates 1000/1020 (2.0 %), the
  // second 1000/1060 (5.8 %), the third 1000/1040 (3.9 %).
  std::vector<int64_t> factors;
  for (int64_t other : {1020, 1060, 1040})
    for (int r = 0; r < 20; ++r) factors.push_back(r % 2 ? other : 1000);
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, factors));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}, {"Empty_b", EmptyCandidate}, {"Empty_c", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.MaxSpreadBenchPercentageEdit.SetText("99.0");  // set back to "0" first
  form.MaxSpreadButtonClick();
  EXPECT_EQ(form.MaxSpreadBenchPercentageEdit.Text(), "5.8");
  // The pane holds the last candidate's 20 runs, the fields its figures.
  ASSERT_EQ(form.ReportRichEdit.Count(), 20);
  for (const auto& line : form.ReportRichEdit.Lines()) EXPECT_EQ(NameOf(line), "Empty_c");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "3.9");
  EXPECT_EQ(form.SpreadBench1Edit.Text(), "7650");
  EXPECT_EQ(form.SpreadBench2Edit.Text(), "7956");
  EXPECT_EQ(form.FunctionNameEdit.Text(), "Empty_c");
  EXPECT_EQ(form.FunctionSelectRadioGroup.ItemIndex(), 2);
}

// A candidate whose every run takes no measurable time has no run spread:
// the percentage field stays empty, and Max Spread's conversion of it ends
// the command at that candidate with what the earlier ones gave.
TEST_F(BenchmarkDriversTest, MaxSpreadEndsAtAFieldThatDoesNotConvert) {
  std::vector<int64_t> factors;
  for (int r = 0; r < 20; ++r) factors.push_back(r % 2 ? 1020 : 1000);
  for (int r = 0; r < 20; ++r) factors.push_back(0);
  for (int r = 0; r < 20; ++r) factors.push_back(r % 2 ? 1060 : 1000);
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, factors));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}, {"Empty_b", EmptyCandidate}, {"Empty_c", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  try {
    form.MaxSpreadButtonClick();
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
  }
  EXPECT_EQ(form.MaxSpreadBenchPercentageEdit.Text(), "2.0");
  EXPECT_EQ(form.FunctionSelectRadioGroup.ItemIndex(), 1);
  ASSERT_EQ(form.ReportRichEdit.Count(), 20);
  for (const auto& line : form.ReportRichEdit.Lines()) EXPECT_EQ(line, "Empty_b\t" + AddressText(EmptyCandidate).substr(7) + "\t0");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "");
  EXPECT_EQ(form.FunctionNameEdit.Text(), "");
}

TEST_F(BenchmarkDriversTest, MaxSpreadStaysZeroWhenNoRunDiffers) {
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1000}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  fixture.Form.MaxSpreadButtonClick();
  EXPECT_EQ(fixture.Form.MaxSpreadBenchPercentageEdit.Text(), "0");
  EXPECT_EQ(fixture.Form.SpreadBenchPercentageEdit.Text(), "0.0");
}

// The lines of a text file with CR LF line ends.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  const std::string text = all.str();
  for (size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  return lines;
}

// The report file in a folder of the test's own, so that the same test run by
// another build at the same time never sees it.
class BenchmarkAllTest : public BenchmarkDriversTest {
 protected:
  TestFolder own_{"charpos-benchmark-all"};
  std::filesystem::path folder_ = own_.Path();
};

bool RefusePriority(ThreadPriority) { return false; }

std::vector<ThreadPriority> requestedPriorities;
bool RecordPriority(ThreadPriority priority) {
  requestedPriorities.push_back(priority);
  return true;
}

// Benchmark All raises the priority; the other benchmark commands run at
// whatever the thread has.
TEST_F(BenchmarkAllTest, OnlyBenchmarkAllAsksForTheHighestPriority) {
  ScopedThreadPrioritySetter record(RecordPriority);
  requestedPriorities.clear();
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1000, 1020}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.BenchmarkFileName = (folder_ / "bench.txt").string();
  form.BenchmarkAllButtonClick();
  EXPECT_EQ(requestedPriorities, std::vector<ThreadPriority>{ThreadPriority::Highest});
  form.BenchmarkButtonClick();
  form.RepeatBenchButtonClick();
  form.MaxSpreadButtonClick();
  EXPECT_EQ(requestedPriorities, std::vector<ThreadPriority>{ThreadPriority::Highest});
}

// When the priority cannot be raised nothing of the run happens: the pane, the
// captions and the report file stay as they were.
TEST_F(BenchmarkAllTest, RefusedPriorityLeavesEverythingAsItWas) {
  ScopedThreadPrioritySetter refuse(RefusePriority);
  FixtureForm fixture({{"Empty_a", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.BenchmarkFileName = (folder_ / "bench.txt").string();
  form.Label4.SetCaption("Validation");
  form.ReportRichEdit.Add("kept\t0\t100");
  try {
    form.BenchmarkAllButtonClick();
    FAIL() << "no failure raised";
  } catch (const EFailure& e) {
    EXPECT_STREQ(e.what(), "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed");
  }
  EXPECT_EQ(form.BenchmarkAllButton.Caption(), "Benchmark All");
  EXPECT_EQ(form.Label4.Caption(), "Validation");
  EXPECT_EQ(form.ReportRichEdit.Lines(), std::vector<std::string>{"kept\t0\t100"});
  EXPECT_TRUE(form.Series1.Points().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "bench.txt"));
}

TEST_F(BenchmarkAllTest, TimesEveryCandidateOrdersThePaneAndAppendsOneBlock) {
  // One run per candidate: 8109, 7650, 7956, then a candidate that faults.
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1060, 1000, 1040}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}, {"Empty_b", EmptyCandidate}, {"Empty_c", EmptyCandidate},
                       {"Faulty_d", FaultingCandidate}});
  TMainForm& form = fixture.Form;
  form.BenchmarkFileName = (folder_ / "bench.txt").string();
  form.ReportRichEdit.Add("old line\t0\t1");
  form.Label4.SetCaption("Validation");
  form.SpreadBenchPercentageEdit.SetText("4.0");
  form.SpreadBenchPercentageEdit.SetColor(clYellow);
  std::vector<std::string> progress;
  form.OnCandidateDone = [&](int index, const std::string& name, const std::string& value) {
    progress.push_back(std::to_string(index) + " " + name + " " + value + " " + form.BenchmarkAllButton.Caption());
  };

  form.BenchmarkAllButtonClick();

  const std::vector<std::string> expected = {
      "Empty_b\t" + AddressText(EmptyCandidate).substr(7) + "\t7650",
      "Empty_c\t" + AddressText(EmptyCandidate).substr(7) + "\t7956",
      "Empty_a\t" + AddressText(EmptyCandidate).substr(7) + "\t8109",
      "Faulty_d\tException\t9999",
  };
  EXPECT_EQ(form.ReportRichEdit.Lines(), expected);
  EXPECT_EQ(progress, (std::vector<std::string>{"0 Empty_a 8109 Running", "1 Empty_b 7650 Running",
                                                "2 Empty_c 7956 Running", "3 Faulty_d 9999 Running"}));
  EXPECT_EQ(form.BenchmarkAllButton.Caption(), "Benchmark All");
  EXPECT_EQ(form.Label4.Caption(), "Benchmark");
  // Every name once: no run spread, the field back in the tooltip colour.
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clInfoBk);
  // The three copies of "Empty": 7650 against 8109 is the largest. The pane
  // was ordered after every candidate, so the last figure, taken with the
  // failure line still at the bottom, found 7650 above 8109.
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "5.8");
  EXPECT_EQ(form.AlignFunctionName1Edit.Text(), "Empty_b");
  EXPECT_EQ(form.AlignSpreadBench1Edit.Text(), "7650");
  EXPECT_EQ(form.AlignFunctionName2Edit.Text(), "Empty_a");
  EXPECT_EQ(form.AlignSpreadBench2Edit.Text(), "8109");
  EXPECT_EQ(form.SpreadBench1Edit.Text(), "");
  EXPECT_EQ(form.SpreadBench2Edit.Text(), "");
  EXPECT_EQ(form.FunctionNameEdit.Text(), "");
  EXPECT_TRUE(form.Series1.Points().empty());  // the last candidate faulted at once

  std::vector<std::string> lines = FileLines(form.BenchmarkFileName);
  ASSERT_EQ(lines.size(), 2 + expected.size() + 1);
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::regex(R"(\[[^\]]+\] Running "tests_benchmark" benchmark version 5\.2\.0 with compiler settings: "R- Q- O\+"\.)")))
      << lines[0];
  EXPECT_EQ(lines[1].rfind("OS: \"", 0), 0u) << lines[1];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 1), expected);
  EXPECT_EQ(lines.back(), "");

  // A second run appends a second block and leaves the first alone.
  ScopedBenchmarkCounter again(VaryingRunsCounter(Frequency, Base, {1000}));
  form.BenchmarkAllButtonClick();
  const std::vector<std::string> twice = FileLines(form.BenchmarkFileName);
  ASSERT_EQ(twice.size(), 2 * lines.size());
  EXPECT_EQ(std::vector<std::string>(twice.begin(), twice.begin() + lines.size()), lines);
}

// An error that escapes a step inside the loop ends the command there: the
// button keeps "Running", the lines so far stay, and no block is written.
TEST_F(BenchmarkAllTest, AFailureInsideTheLoopEndsTheRunWithoutAReportBlock) {
  ScopedBenchmarkCounter counter(VaryingRunsCounter(Frequency, Base, {1060, 1000}));
  FixtureForm fixture({{"Empty_a", EmptyCandidate}, {"Empty_b", EmptyCandidate}, {"Empty_c", EmptyCandidate}});
  TMainForm& form = fixture.Form;
  form.BenchmarkFileName = (folder_ / "bench.txt").string();
  auto install = form.FunctionSelectRadioGroup.OnClick;
  form.FunctionSelectRadioGroup.OnClick = [&] {
    if (form.FunctionSelectRadioGroup.ItemIndex() == 2) throw EFailure("Invalid function");
    install();
  };
  try {
    form.BenchmarkAllButtonClick();
    FAIL() << "no failure raised";
  } catch (const EFailure& e) {
    EXPECT_STREQ(e.what(), "Invalid function");
  }
  EXPECT_EQ(form.BenchmarkAllButton.Caption(), "Running");
  EXPECT_EQ(form.Label4.Caption(), "Benchmark");
  const std::string digit = AddressText(EmptyCandidate).substr(7);
  EXPECT_EQ(form.ReportRichEdit.Lines(),
            (std::vector<std::string>{"Empty_b\t" + digit + "\t7650", "Empty_a\t" + digit + "\t8109"}));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "bench.txt"));
}

// All eighty real candidates, as the window runs them (about two minutes).
TEST_F(BenchmarkAllTest, AllEightyRealCandidates) {
  TMainForm form;
  form.ReportFileLines = std::make_unique<std::vector<std::string>>();
  form.BenchmarkFileName = (folder_ / "bench80.txt").string();
  form.BenchmarkAllButtonClick();

  const auto& lines = form.ReportRichEdit.Lines();
  ASSERT_EQ(lines.size(), 80u);
  std::vector<std::string> names;
  double previous = -1;
  for (const std::string& line : lines) {
    names.push_back(NameOf(line));
    const double value = StrToFloat(ValueOf(line));
    EXPECT_GE(value, previous) << line;
    previous = value;
    const std::string middle = line.substr(line.find('\t') + 1, line.rfind('\t') - line.find('\t') - 1);
    if (middle == "Exception") {
      EXPECT_EQ(ValueOf(line), "9999") << line;
      continue;
    }
    int row = 0;
    while (row < CandidateCount && NameOf(line) != CandidateTable[row].Name) ++row;
    ASSERT_LT(row, CandidateCount) << line;
    EXPECT_EQ(middle, AddressText(CandidateTable[row].Entry).substr(7)) << line;
    EXPECT_GT(value, 0) << line;
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> registered;
  for (const CandidateEntry& entry : CandidateTable) registered.push_back(entry.Name);
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(names, registered);
  EXPECT_EQ(form.CharPosEdit.Text(), "256");
  EXPECT_EQ(form.Series1.Points().size(), 255u);
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clInfoBk);
  EXPECT_NE(form.AlignMaxSpreadBenchPercentageEdit.Text(), "");

  const std::vector<std::string> file = FileLines(form.BenchmarkFileName);
  ASSERT_EQ(file.size(), 83u);
  EXPECT_EQ(std::vector<std::string>(file.begin() + 2, file.end() - 1), lines);
}

}  // namespace
