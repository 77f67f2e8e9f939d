// A row run in a runner process gives what the same row gives in the tool's
// own process: the verdict, the error field's text and colour, the strict
// check's failure text, the timing run's record. And a runner that dies
// fails only its row.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "app/RowPlace.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/ProgramPath.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerRows.h"
#include "tests/support/AddedCandidateRows.h"
#include "tests/validation/SuiteField.h"
#include "validation/RowValidation.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationSuite.h"

namespace {

const std::string Objects = OWNCANDIDATES_DIR;

int RowNamed(const std::string& name) {
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  return -1;
}

struct Outcome {
  bool Passed = false;
  std::string Text;
  FieldMark Color = FieldMark::Unchanged;
  std::string Fault;
  std::string Verdict;  // the suite's verdict in words, as the commands print it
  std::string CheckFailure;
};

// Addresses and the x87 tag word differ from process to process (where the
// guard pages were mapped, what the registers held before): the words must
// not.
std::string WithoutHex(const std::string& text) {
  return std::regex_replace(text, std::regex("\\b[0-9A-F]{4,8}\\b"), "#");
}

Outcome OutcomeOf(int row) {
  Outcome outcome;
  const RowUnderTest r = RowAt(row);
  ValidationField errorField;
  errorField.SetMark(FieldMark::Cleared);
  try {
    outcome.Passed = ValidateRow(PlaceOf(r).Validation, r).Passed();
    MergeField(errorField, LastValidationOutcome().Field);
  } catch (const std::exception& e) {
    MergeField(errorField, LastValidationOutcome().Field);
    outcome.Fault = e.what();
  }
  outcome.Verdict = WithoutHex(DescribeVerdict(LastValidationVerdict()));
  outcome.Text = WithoutHex(errorField.Text());
  outcome.Color = errorField.Mark();
  try {
    outcome.CheckFailure = CheckRow(PlaceOf(r).Validation, r).Failure;
  } catch (const std::exception& e) {
    outcome.CheckFailure = e.what();
  }
  outcome.CheckFailure = WithoutHex(outcome.CheckFailure);
  return outcome;
}

// The processes whose parent this one is: the runners still running.
int ChildProcessCount() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid: the name may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid()) ++count;
  }
  closedir(proc);
  return count;
}

class RunnerRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFaultHandlers();
    // A test program cannot serve as a runner; charpos beside it does.
    SetRunnerProgramPath(ProgramFolder() + "/charpos");
  }
  void TearDown() override { RemoveRunnerRows(); }
};

TEST_F(RunnerRowsTest, BrokenRowsFailInTheRunnerAsTheyFailHere) {
  const std::string file = Objects + "/libbroken.so";
  std::vector<std::pair<std::string, Outcome>> here;
  {
    // Loaded into this process first, for the outcome to compare with.
    AddedCandidateRows inProcess({file});
    // The one that never returns takes the watchdog's ten seconds each time;
    // the runner's answer to it is the end-to-end runs' business.
    for (int row = CandidateCount; row < CandidateRowCount(); ++row)
      if (CandidateRowAt(row).Name.find("Loops") == std::string::npos)
        here.emplace_back(CandidateRowAt(row).Name, OutcomeOf(row));
  }
  ASSERT_GE(here.size(), 5u);
  // A verdict that says nothing would compare equal everywhere.
  EXPECT_TRUE(std::any_of(here.begin(), here.end(), [](const auto& r) { return r.second.Verdict.find("test") != std::string::npos; }));
  const std::vector<std::string> notes = LoadCandidateFilesInRunners({file});
  EXPECT_TRUE(notes.empty());
  for (const auto& [name, expected] : here) {
    const int row = RowNamed(name);
    ASSERT_GE(row, CandidateCount) << name;
    ASSERT_TRUE(CandidateRowAt(row).InRunner) << name;
    const Outcome there = OutcomeOf(row);
    if (expected.Passed && !expected.CheckFailure.empty()) {
      // A loaded row runs the strict check after the fourteen tests, and
      // fails with what it found.
      EXPECT_FALSE(there.Passed) << name;
      EXPECT_EQ(there.Text, "Strict check failed: " + expected.CheckFailure) << name;
      EXPECT_EQ(there.Color, FieldMark::Wrong) << name;
      EXPECT_EQ(there.Verdict, "strict check after the fourteen tests: " + expected.CheckFailure) << name;
      EXPECT_EQ(there.CheckFailure, expected.CheckFailure) << name;
      continue;
    }
    EXPECT_EQ(there.Passed, expected.Passed) << name;
    EXPECT_EQ(there.Text, expected.Text) << name;
    EXPECT_EQ(there.Color, expected.Color) << name;
    EXPECT_EQ(there.Fault, expected.Fault) << name;
    EXPECT_EQ(there.Verdict, expected.Verdict) << name;
    EXPECT_EQ(there.CheckFailure, expected.CheckFailure) << name;
  }
  // The rows fail for their own reasons: the set holds both outcomes.
  bool anyPassed = false, anyFailed = false;
  for (const auto& [name, outcome] : here) (outcome.Passed ? anyPassed : anyFailed) = true;
  EXPECT_TRUE(anyPassed && anyFailed);
}

// The runner sends its figure back as measured, with the reference; this
// process puts it at its own level, as it does its own rows.
TEST_F(RunnerRowsTest, ARunnerRowsSteadierFigureIsPutAtThisProcesssLevel) {
  LoadCandidateFilesInRunners({Objects + "/libseveral.so"});
  const int row = RowNamed("CharPos_Alpha");
  ASSERT_GE(row, CandidateCount);
  ASSERT_TRUE(CandidateRowAt(row).InRunner);
  BuildBenchmarkStrings();
  ForgetStableReferenceLevel();
  const int64_t frequency = ReadBenchmarkFrequency();
  StableFigure here;
  {
    FaultGuard guard;
    here = TimeRowStable(InProcessTiming(), RowAt(0), frequency, {0.2, 1}, {});
  }
  ASSERT_TRUE(here.ReferenceNs);
  EXPECT_EQ(StableReferenceLevel(), here.ReferenceNs);  // the first figure set the level
  StableFigure there;
  {
    FaultGuard guard;
    there = TimeRowStable(RunnerRowPlace(), RowAt(row), frequency, {0.2, 1}, {});
  }
  ASSERT_TRUE(there.ReferenceNs);
  EXPECT_GT(*there.ReferenceNs, 0);
  EXPECT_EQ(StableReferenceLevel(), here.ReferenceNs);
  EXPECT_DOUBLE_EQ(there.ReferenceScale, *here.ReferenceNs / *there.ReferenceNs);
  EXPECT_DOUBLE_EQ(there.Total, there.RawTotal * there.ReferenceScale);
  EXPECT_EQ(there.Points.size(), 255u);
  ForgetStableReferenceLevel();
}

TEST_F(RunnerRowsTest, ARowThatEndsItsRunnerFailsAloneAndIsSaid) {
  std::vector<std::pair<std::string, std::string>> said;
  SetRunnerFailureNotice([&](const std::string& row, const std::string& reason) { said.emplace_back(row, reason); });
  const int before = RunnerFailureCount();
  LoadCandidateFilesInRunners({Objects + "/libmisbehaving.so"});
  const int exits = RowNamed("CharPos_Bad_ExitGroupZero");
  const int correct = RowNamed("CharPos_Correct");
  try {
    ValidateRow(RunnerRowPlace(), RowAt(exits));
    ADD_FAILURE() << "no failure";
  } catch (const ERunnerFailure& e) {
    EXPECT_STREQ(e.what(), "ended its process with exit code 0");
  }
  // Asked again, the row gets a new runner, which fails it the same way.
  EXPECT_THROW(ValidateRow(RunnerRowPlace(), RowAt(exits)), ERunnerFailure);
  const ValidationOutcome correctOutcome = ValidateRow(RunnerRowPlace(), RowAt(correct));
  EXPECT_TRUE(correctOutcome.Passed());
  EXPECT_EQ(correctOutcome.Field.Mark(), FieldMark::Checked);
  EXPECT_EQ(RunnerFailureCount(), before + 2);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].first, "CharPos_Bad_ExitGroupZero");
  EXPECT_EQ(said[0].second, "ended its process with exit code 0");
  SetRunnerFailureNotice({});
}

// A runner row's timing run gives the record the row gives here, failure
// text and figures so far included, and the runner of a failed run is ended:
// the routine may have written anywhere in it before it failed.
TEST_F(RunnerRowsTest, AFailedTimingRunGivesTheRecordAndEndsItsRunner) {
  const std::string file = Objects + "/libbroken.so";
  const std::string name = "CharPos_Broken_ChangesEsi";
  BuildBenchmarkStrings();
  TimedRow here;
  {
    AddedCandidateRows inProcess({file});
    here = TimeRowInSteps(InProcessTiming(), RowAt(RowNamed(name)), {});
  }
  ASSERT_FALSE(here.Timed);
  ASSERT_FALSE(here.Failure.empty());
  LoadCandidateFilesInRunners({file});
  const int before = ChildProcessCount();
  ASSERT_GE(before, 0);
  const int row = RowNamed(name);
  ASSERT_TRUE(CandidateRowAt(row).InRunner);
  std::vector<double> streamed;
  bool started = false;
  const TimedRow there = TimeRowInSteps(RunnerRowPlace(), RowAt(row),
                                        {nullptr, [&] { started = true; }, [&](int, double figure) { streamed.push_back(figure); }});
  EXPECT_TRUE(started);
  EXPECT_FALSE(there.Timed);
  EXPECT_EQ(there.Failure, here.Failure);
  EXPECT_EQ(there.Points.size(), here.Points.size());
  EXPECT_EQ(there.Points, streamed);
  EXPECT_EQ(there.Address, AddressText(CandidateRowAt(row).Entry));  // the one the list shows
  EXPECT_EQ(ChildProcessCount(), before) << "the runner of the failed run is still running";
  // The next run starts a runner of its own and fails the same way.
  const TimedRow again = TimeRowInSteps(RunnerRowPlace(), RowAt(row), {});
  EXPECT_EQ(again.Failure, here.Failure);
  EXPECT_EQ(ChildProcessCount(), before);
}

TEST_F(RunnerRowsTest, AFileThatCannotBeLoadedIsRefusedWithItsName) {
  // A 64-bit file is refused from its header, before any runner.
  const std::string file = Objects + "/libsixtyfour.so";
  try {
    LoadCandidateFilesInRunners({file});
    ADD_FAILURE() << "no failure";
  } catch (const EFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
  }
  EXPECT_EQ(CandidateRowCount(), CandidateCount);
}

}  // namespace
