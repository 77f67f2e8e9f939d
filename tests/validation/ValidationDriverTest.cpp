#include "app/ValidationCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "report/TextFile.h"
#include "tests/support/BrokenCandidates.h"
#include "tests/support/TestFolder.h"
#include "tests/validation/Fixtures.h"

namespace {

std::string HexDigit(CharPosFunction entry) {
  return std::string(1, "0123456789ABCDEF"[reinterpret_cast<uintptr_t>(entry) % 16]);
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class ValidationDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    SetX87ControlWord(ToolControlWord);
    // A folder of the test's own: the same test run by another build at the
    // same time must not append to, or remove, this test's report file.
    reportFile_ = folder_ / "CharPos_Validation.txt";
    form.ValidationFileName = reportFile_;
    form.ReportFileLines = std::make_unique<std::vector<std::string>>();
  }
  void TearDown() override {
    CurrentCandidate = saved_;
    SetX87ControlWord(DefaultControlWord);
  }

  // Replaces the selection list by fixtures: selecting row i installs
  // candidates[i], as the real list installs its table row.
  void UseFixtureList(const std::vector<std::pair<std::string, CharPosFunction>>& candidates) {
    fixtures_ = candidates;
    std::vector<std::string> names;
    for (const auto& [name, entry] : fixtures_) names.push_back(name);
    form.FunctionSelectRadioGroup.SetItemIndex(-1);
    form.FunctionSelectRadioGroup.SetItems(names);
    form.FunctionSelectRadioGroup.OnClick = [this] {
      CurrentCandidate = fixtures_.at(form.FunctionSelectRadioGroup.ItemIndex()).second;
    };
  }

  TestFolder folder_{"charpos-validation"};
  TMainForm form;
  std::string reportFile_;

 private:
  CharPosFunction saved_ = CurrentCandidate;
  std::vector<std::pair<std::string, CharPosFunction>> fixtures_;
};

// All eighty pass, in table order, each line with its alignment digit; the
// run lands in the report file, and a second run appends a second block.
TEST_F(ValidationDriver, ValidateAllPassesEveryCandidateAndAppendsEachRun) {
  std::vector<std::string> done;
  form.OnCandidateDone = [&](int index, const std::string& name, const std::string& result) {
    done.push_back(std::to_string(index) + " " + name + " " + result);
  };
  int repaints = 0;
  form.OnRepaint = [&] { ++repaints; };
  form.ReportRichEdit.Add("an old line");

  form.ValidateAllButtonClick();

  ASSERT_EQ(form.ReportRichEdit.Count(), CandidateCount);
  for (int i = 0; i < CandidateCount; ++i) {
    const CandidateEntry& entry = CandidateTable[i];
    EXPECT_EQ(form.ReportRichEdit[i], std::string(entry.Name) + "\t" + HexDigit(entry.Entry) + "\tPassed");
    EXPECT_EQ(done.at(i), std::to_string(i) + " " + entry.Name + " Passed");
  }
  EXPECT_EQ(form.ReportRichEdit[0].substr(0, 20), "CharPos_QZV_Hll_1_a\t");
  EXPECT_EQ(form.FunctionSelectRadioGroup.ItemIndex(), CandidateCount - 1);
  EXPECT_EQ(CurrentCandidate, CandidateTable[CandidateCount - 1].Entry);
  EXPECT_EQ(form.AddressEdit.Text(), AddressText(CandidateTable[CandidateCount - 1].Entry));
  EXPECT_EQ(form.AddressEdit.Text().size(), 8u);
  EXPECT_EQ(form.ValidateAllButton.Caption(), "Validate All");
  EXPECT_EQ(form.Label4.Caption(), "Validation");
  EXPECT_EQ(form.ErrorEdit.Color(), clGreen);
  EXPECT_EQ(form.ErrorEdit.Text(), "Passed register test");
  EXPECT_GE(repaints, CandidateCount + 1);

  const std::string first = ReadFile(reportFile_);
  for (int i = 0; i < CandidateCount; ++i) EXPECT_EQ(Occurrences(first, form.ReportRichEdit[i] + "\r\n"), 1) << i;
  EXPECT_EQ(Occurrences(first, "an old line"), 0);
  const std::vector<std::string> firstRun = form.ReportRichEdit.Lines();

  // The second run over a shorter list: the pane shows only it, the file
  // keeps the first block and gets a second.
  form.FunctionSelectRadioGroup.SetItemIndex(-1);
  form.FunctionSelectRadioGroup.SetItems({CandidateTable[0].Name, CandidateTable[1].Name});
  form.ValidateAllButtonClick();
  ASSERT_EQ(form.ReportRichEdit.Count(), 2);
  const std::string second = ReadFile(reportFile_);
  EXPECT_EQ(second.substr(0, first.size()), first);
  EXPECT_EQ(Occurrences(second, firstRun[0] + "\r\n"), 2);
  EXPECT_EQ(Occurrences(second, firstRun[1] + "\r\n"), 2);
  EXPECT_EQ(Occurrences(second, firstRun[2] + "\r\n"), 1);
  // Each block is headed as a validation run of this program.
  const std::regex header1(
      R"(\[[^\]]+\] Running "tests_validation" validation version 5\.2\.0 with compiler settings: "R- Q- O\+"\.)");
  const std::vector<std::string> lines = SplitTextLines(second);
  ASSERT_EQ(lines.size(), (2 + 80 + 1) + (2 + 2 + 1u));
  EXPECT_TRUE(std::regex_match(lines[0], header1)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[83], header1)) << lines[83];
  EXPECT_EQ(lines[1].rfind("OS: \"", 0), 0u) << lines[1];
  EXPECT_EQ(lines[84].rfind("OS: \"", 0), 0u) << lines[84];
}

// A candidate that faults, and one that is wrong, fail; the run goes on.
TEST_F(ValidationDriver, ValidateAllFailsFaultingCandidatesAndGoesOn) {
  UseFixtureList({{"Correct_a", CorrectFixture},
                  {"ReadsNull_a", Broken_ReadsNull},
                  {"Illegal_a", Broken_IllegalInstruction},
                  {"Terminator_a", ReturnsTerminatorPosition},
                  {"LeavesMmx_a", Broken_LeavesMmxState},
                  {"Correct_b", CorrectFixture}});
  form.ValidateAllButtonClick();
  const std::vector<std::string> expected = {
      "Correct_a\t" + HexDigit(CorrectFixture) + "\tPassed",
      "ReadsNull_a\t" + HexDigit(Broken_ReadsNull) + "\tFailed",
      "Illegal_a\t" + HexDigit(Broken_IllegalInstruction) + "\tFailed",
      "Terminator_a\t" + HexDigit(ReturnsTerminatorPosition) + "\tFailed",
      "LeavesMmx_a\t" + HexDigit(Broken_LeavesMmxState) + "\tFailed",
      "Correct_b\t" + HexDigit(CorrectFixture) + "\tPassed",
  };
  EXPECT_EQ(form.ReportRichEdit.Lines(), expected);
  EXPECT_EQ(form.ErrorEdit.Text(), "Passed register test");
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
  const std::string file = ReadFile(reportFile_);
  for (const std::string& line : expected) EXPECT_EQ(Occurrences(file, line + "\r\n"), 1) << line;
}

TEST_F(ValidationDriver, ValidateAddsNameAndVerdictOnly) {
  struct Case {
    const char* what;
    CharPosFunction candidate;
    const char* verdict;
    TColor color;
    const char* text;
  } cases[] = {
      {"correct", CorrectFixture, "Passed", clGreen, "Passed register test"},
      {"a table candidate", CandidateTable[40].Entry, "Passed", clGreen, "Passed register test"},
      {"finds the terminator", ReturnsTerminatorPosition, "Failed", clRed, "9 <> 0"},
      {"sign-extends", SignExtendsCharacterOnly, "Failed", clRed, "0 <> 63"},
      {"zero length seen", NonNullIsNonEmpty, "Failed", clGreen, "Passed register test"},
      {"MMX state left", Broken_LeavesMmxState, "Failed", clGreen, "EMMS is missing"},
  };
  form.AddressEdit.SetText("untouched");
  for (const Case& c : cases) {
    std::vector<TColor> colours;
    form.ErrorEdit.OnChange = nullptr;
    form.ErrorEdit.SetColor(clRed);
    form.ErrorEdit.SetText("old");
    form.ErrorEdit.OnChange = [&] {
      if (colours.empty()) {
        EXPECT_EQ(form.ErrorEdit.Text(), "old") << c.what;
      }
      colours.push_back(form.ErrorEdit.Color());
    };
    CurrentCandidate = c.candidate;
    const int before = form.ReportRichEdit.Count();
    form.ValidateButtonClick();
    ASSERT_EQ(form.ReportRichEdit.Count(), before + 1) << c.what;
    EXPECT_EQ(form.ReportRichEdit.Lines().back(), form.FunctionSelectRadioGroup.SelectedItem() + "\t" + c.verdict)
        << c.what;
    EXPECT_EQ(form.ErrorEdit.Color(), c.color) << c.what;
    EXPECT_EQ(form.ErrorEdit.Text(), c.text) << c.what;
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[0], clSkyBlue) << c.what;  // reset first, then the tests
  }
  form.ErrorEdit.OnChange = nullptr;
  EXPECT_EQ(form.AddressEdit.Text(), "untouched");
  EXPECT_FALSE(std::filesystem::exists(reportFile_));
  // Floating point works after the MMX candidate was caught.
  volatile double a = 2.0, b = 3.0;
  EXPECT_EQ(RunGuarded([&] { return a * b; }), 6.0);
}

TEST_F(ValidationDriver, ValidateLetsAFaultThroughAndAddsNoLine) {
  for (CharPosFunction candidate : {Broken_ReadsNull, Broken_IllegalInstruction}) {
    CurrentCandidate = candidate;
    const int before = form.ReportRichEdit.Count();
    EXPECT_THROW(form.ValidateButtonClick(), EProcessorFault);
    EXPECT_EQ(form.ReportRichEdit.Count(), before);
    // Test 1 had set the field green before the fault; it stays so.
    EXPECT_EQ(form.ErrorEdit.Color(), clGreen);
    EXPECT_EQ(form.ErrorEdit.Text(), "");
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
  }
}

// Candidates that break the contract the way new code does (registers, the
// stack and frame pointer, the direction flag, faults without any unwind
// information, a wild return, an endless loop): Validate All writes "Failed"
// for each and the correct candidate after each still passes; a single
// Validate names the break in the error field, or lets the fault through
// with its message.
TEST_F(ValidationDriver, BrokenCandidatesFailWhateverTheyDoAndTheRunGoesOn) {
  SetCandidateTimeoutSeconds(1);
  std::vector<std::pair<std::string, CharPosFunction>> list;
  std::vector<std::string> expected;
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    list.push_back({broken.Name, broken.Entry});
    expected.push_back(std::string(broken.Name) + "\t" + HexDigit(broken.Entry) + "\tFailed");
    list.push_back({"Correct", CorrectFixture});
    expected.push_back("Correct\t" + HexDigit(CorrectFixture) + "\tPassed");
  }
  UseFixtureList(list);
  form.ValidateAllButtonClick();
  EXPECT_EQ(form.ReportRichEdit.Lines(), expected);
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));

  for (const BrokenCandidate& broken : BrokenCandidates()) {
    CurrentCandidate = broken.Entry;
    form.ReportRichEdit.Clear();
    if (broken.Returns) {
      form.ValidateButtonClick();
      EXPECT_EQ(form.ReportRichEdit.Lines().back(), form.FunctionSelectRadioGroup.SelectedItem() + "\tFailed")
          << broken.Name;
      EXPECT_EQ(form.ErrorEdit.Text(), broken.ValidateMessage) << broken.Name;
    } else {
      try {
        form.ValidateButtonClick();
        ADD_FAILURE() << broken.Name << ": no failure";
      } catch (const EProcessorFault& fault) {
        EXPECT_STREQ(fault.what(), broken.ValidateMessage) << broken.Name;
      }
      EXPECT_EQ(form.ReportRichEdit.Count(), 0) << broken.Name;
    }
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << broken.Name;
  }
  SetCandidateTimeoutSeconds(10);
}

}  // namespace

namespace {

bool RefusePriority(ThreadPriority) { return false; }

std::vector<ThreadPriority> requestedPriorities;
bool RecordPriority(ThreadPriority priority) {
  requestedPriorities.push_back(priority);
  return true;
}

// Validate All runs at the lowest priority and leaves it so; Validate keeps
// whatever priority the thread has.
TEST_F(ValidationDriver, ValidateAllAsksForTheLowestPriorityAndValidateForNone) {
  ScopedThreadPrioritySetter record(RecordPriority);
  requestedPriorities.clear();
  UseFixtureList({{"Correct_a", CorrectFixture}});
  form.ValidateAllButtonClick();
  EXPECT_EQ(requestedPriorities, std::vector<ThreadPriority>{ThreadPriority::Lowest});
  form.ValidateButtonClick();
  EXPECT_EQ(requestedPriorities, std::vector<ThreadPriority>{ThreadPriority::Lowest});
}

// When the priority cannot be lowered nothing of the run happens: the pane,
// the heading and the report file stay, and the button keeps "Running".
TEST_F(ValidationDriver, RefusedPriorityStopsValidateAllBeforeAnything) {
  ScopedThreadPrioritySetter refuse(RefusePriority);
  form.ReportRichEdit.Add("kept\tPassed");
  try {
    form.ValidateAllButtonClick();
    FAIL() << "no failure raised";
  } catch (const EFailure& e) {
    EXPECT_STREQ(e.what(), "SetThreadPriority to THREAD_PRIORITY_LOWEST failed");
  }
  EXPECT_EQ(form.ValidateAllButton.Caption(), "Running");
  EXPECT_EQ(form.ReportRichEdit.Lines(), std::vector<std::string>{"kept\tPassed"});
  EXPECT_EQ(form.Label4.Caption(), "Benchmark");
  EXPECT_FALSE(std::filesystem::exists(reportFile_));
}

}  // namespace
