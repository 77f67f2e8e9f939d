// The unattended run on the form model, with fake shell hooks that record
// what the window would have done.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLineSwitches.h"
#include "app/MainForm.h"
#include "report/FileRules.h"
#include "platform/Failure.h"
#include "platform/Interrupt.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Letter may be in either case, and the argument is taken as typed, without trimming.
struct SwitchCase {
  const char* Argument;
  char Letter;
  bool Expected;
};

// The argument (quoted: it may be empty or end in a blank) and the letter
// tell the cases apart, in test lists too.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << '\'' << c.Argument << "' letter " << c.Letter; }

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, RecognisesExactlyOneLetterAfterHyphenOrSlash) {
  const SwitchCase& c = GetParam();
  EXPECT_EQ(IsCommandLineSwitch(c.Argument, c.Letter), c.Expected)
      << "argument \"" << c.Argument << "\" letter " << c.Letter;
}

// Only two characters, a hyphen or slash and then the letter, make a switch, and case matters on
// neither side. "-CB" is therefore neither C nor B, "-C " fails for its trailing blank, and a
// backslash does not stand in for the slash.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchTest,
    ::testing::Values(SwitchCase{"-C", 'C', true}, SwitchCase{"-c", 'C', true}, SwitchCase{"/C", 'C', true},
                      SwitchCase{"/c", 'C', true}, SwitchCase{"-b", 'B', true}, SwitchCase{"/V", 'V', true},
                      SwitchCase{"-C", 'c', true}, SwitchCase{"-CB", 'C', false}, SwitchCase{"-CB", 'B', false},
                      SwitchCase{"C", 'C', false}, SwitchCase{"--C", 'C', false}, SwitchCase{"-", 'C', false},
                      SwitchCase{"", 'C', false}, SwitchCase{"\\C", 'C', false}, SwitchCase{"-X", 'C', false},
                      SwitchCase{"-V", 'B', false}, SwitchCase{"--help", 'H', false}, SwitchCase{"-C ", 'C', false}));

// The match for B is the last of three arguments, so the search must not stop at the first one
// that is no switch. An empty list holds no switch and is no error.
TEST(SwitchSearch, LooksAtEveryArgument) {
  const std::vector<std::string> arguments{"report.txt", "-x", "/b"};
  EXPECT_TRUE(HasCommandLineSwitch(arguments, 'B'));
  EXPECT_TRUE(HasCommandLineSwitch(arguments, 'x'));
  EXPECT_FALSE(HasCommandLineSwitch(arguments, 'V'));
  EXPECT_FALSE(HasCommandLineSwitch({}, 'C'));
}

// A form whose two long runs only record that they were clicked, with report
// file names inside a fresh folder.
class BatchRun : public ::testing::Test {
 protected:
  // The two click handlers are replaced, so no measurement runs. Every hook adds its name to
  // events_, which turns the order of calls into a list that can be compared.
  void SetUp() override {
    form_.ValidationFileName = (folder_ / "CharPos_5.2.0_Validation_T.txt").string();
    form_.BenchmarkFileName = (folder_ / "CharPos_5.2.0_Benchmark_T.txt").string();
    form_.ResultsFileName = (folder_ / "CharPos_5.2.0_Results_T.txt").string();
    form_.ValidateAllButton.OnClick = [this] { events_.push_back("ValidateAll"); };
    form_.BenchmarkAllButton.OnClick = [this] { events_.push_back("BenchmarkAll"); };
    form_.Shell.Show = [this] { events_.push_back("Show"); };
    form_.Shell.Disable = [this] { events_.push_back("Disable"); };
    form_.Shell.ProcessMessages = [this] { events_.push_back("ProcessMessages"); };
    form_.Shell.Enable = [this] { events_.push_back("Enable"); };
    // Only records the code and returns, so the test process lives on and can look at what
    // happened.
    form_.Shell.Terminate = [this](int code) { events_.push_back("Terminate " + std::to_string(code)); };
  }

  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the form looks at them.
  void WriteAllThreeFiles() {
    for (const std::string* name : {&form_.ValidationFileName, &form_.BenchmarkFileName, &form_.ResultsFileName})
      std::ofstream(*name) << "old\r\n";
  }
  // Lists the files still present in a fixed order, validation, benchmark, results, and without
  // their folder, which differs from run to run.
  std::vector<std::string> Remaining() {
    std::vector<std::string> left;
    for (const std::string* name : {&form_.ValidationFileName, &form_.BenchmarkFileName, &form_.ResultsFileName})
      if (fs::exists(*name)) left.push_back(fs::path(*name).filename().string());
    return left;
  }

  // A folder of the test's own, so that the same test run by another build
  // at the same time never sees these files.
  TestFolder own_{"charpos-batch"};
  // Initialised from own_, which must therefore stay declared before it.
  fs::path folder_ = own_.Path();
  TMainForm form_;
  std::vector<std::string> events_;
};

// In the order in which Remaining() lists the files, since the vectors are compared element by
// element.
const std::vector<std::string> kAllFiles{"CharPos_5.2.0_Validation_T.txt", "CharPos_5.2.0_Benchmark_T.txt",
                                         "CharPos_5.2.0_Results_T.txt"};
const std::vector<std::string> kResultsOnly{"CharPos_5.2.0_Results_T.txt"};

// The calls of an unattended run that ends well with no OnBatchRunDone hook set. The window is
// disabled only while pending messages are processed and is enabled again before the run starts.
std::vector<std::string> RunSequence(const std::string& button) {
  return {"Show", "Disable", "ProcessMessages", "Enable", button, "Terminate 0"};
}

// Title also becomes the name of the test, so it must be unique and hold only letters, digits or
// underscores.
struct BatchCase {
  const char* Title;
  std::vector<std::string> Arguments;
  std::vector<std::string> FilesLeft;
  std::vector<std::string> Events;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.Title; }

// BatchRun already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BatchTable : public BatchRun, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTable, DeletesRunsAndEndsAsTheSwitchesSay) {
  const BatchCase& c = GetParam();
  WriteAllThreeFiles();
  // The handler reads the arguments from the form, so they must be set before it is called.
  form_.CommandLineArguments = c.Arguments;
  form_.BatchRunMessageHandler();
  EXPECT_EQ(Remaining(), c.FilesLeft);
  EXPECT_EQ(events_, c.Events);
}

// -C deletes the validation and benchmark files and spares the results file. By itself it records
// no event, so the window is neither shown by the handler nor closed. Only B or V starts a run and
// ends the program, and when both are given, in whichever order, only the benchmark runs.
INSTANTIATE_TEST_SUITE_P(
    Switches, BatchTable,
    ::testing::Values(
        BatchCase{"NoArguments", {}, kAllFiles, {}}, BatchCase{"NoSwitch", {"-X"}, kAllFiles, {}},
        BatchCase{"PlainWord", {"report.txt"}, kAllFiles, {}},
        BatchCase{"DeleteOnly", {"-C"}, kResultsOnly, {}},
        BatchCase{"DeleteThenBenchmark", {"/c", "/b"}, kResultsOnly, RunSequence("BenchmarkAll")},
        BatchCase{"ValidateKeepsFiles", {"-V"}, kAllFiles, RunSequence("ValidateAll")},
        BatchCase{"BenchmarkWinsOverValidate", {"-v", "-B"}, kAllFiles, RunSequence("BenchmarkAll")},
        BatchCase{"SwitchOrderDoesNotMatter", {"/V", "/C"}, kResultsOnly, RunSequence("ValidateAll")},
        BatchCase{"CombinedLettersMeanNothing", {"-CB"}, kAllFiles, {}},
        BatchCase{"SwitchAmongOtherArguments", {"x", "-x", "/v"}, kAllFiles, RunSequence("ValidateAll")}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.Title); });

// No file is written first: deleting what is not there must neither throw nor trigger a hook.
TEST_F(BatchRun, DeleteSwitchWithoutFilesDoesNothingElse) {
  form_.CommandLineArguments = {"-c"};
  EXPECT_NO_THROW(form_.BatchRunMessageHandler());
  EXPECT_TRUE(Remaining().empty());
  EXPECT_TRUE(events_.empty());
}

// The validation file is absent, and that must not keep the benchmark file from being deleted.
TEST_F(BatchRun, DeletesOnlyTheFilesThatExist) {
  std::ofstream(form_.BenchmarkFileName) << "old\r\n";
  std::ofstream(form_.ResultsFileName) << "mine\r\n";
  form_.CommandLineArguments = {"-C"};
  form_.BatchRunMessageHandler();
  EXPECT_EQ(Remaining(), kResultsOnly);
}

TEST_F(BatchRun, FailingRunLeavesTheWindowOpenAndEnabled) {
  form_.BenchmarkAllButton.OnClick = [this] {
    events_.push_back("BenchmarkAll");
    throw EFailure("SetThreadPriority to THREAD_PRIORITY_HIGHEST failed");
  };
  form_.CommandLineArguments = {"-B"};
  try {
    form_.BatchRunMessageHandler();
    // Reached only if the handler swallowed the exception, which would leave the caller with
    // nothing to show.
    FAIL() << "the failure of the run did not reach the caller";
  } catch (const EFailure& e) {
    EXPECT_STREQ(e.what(), "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed");
  }
  // No Terminate at the end, so the window stays open, and it was already enabled before the run
  // began.
  const std::vector<std::string> expected{"Show", "Disable", "ProcessMessages", "Enable", "BenchmarkAll"};
  EXPECT_EQ(events_, expected);
}

TEST_F(BatchRun, WindowIsEnabledAgainWhenProcessingMessagesFails) {
  form_.Shell.ProcessMessages = [this] {
    events_.push_back("ProcessMessages");
    throw EFailure("paint failed");
  };
  form_.CommandLineArguments = {"-V"};
  EXPECT_THROW(form_.BatchRunMessageHandler(), EFailure);
  // Enable is recorded although the step before it threw, and no button follows: the run does not
  // start after such a failure.
  const std::vector<std::string> expected{"Show", "Disable", "ProcessMessages", "Enable"};
  EXPECT_EQ(events_, expected);
}

// The exports are written once the run has ended; what they return is the
// exit code. A failed run does not get that far.
TEST_F(BatchRun, TheRunDoneHookComesAfterTheRunAndGivesTheExitCode) {
  // Returns 1 so that the code is seen to travel to Terminate; with 0 it could not be told from an
  // ordinary end.
  form_.OnBatchRunDone = [this] {
    events_.push_back("RunDone");
    return 1;
  };
  form_.CommandLineArguments = {"-B"};
  form_.BatchRunMessageHandler();
  const std::vector<std::string> expected{"Show", "Disable", "ProcessMessages", "Enable", "BenchmarkAll", "RunDone",
                                          "Terminate 1"};
  EXPECT_EQ(events_, expected);

  // The handler runs a second time in the same test, and the calls recorded so far would otherwise
  // be counted again.
  events_.clear();
  form_.BenchmarkAllButton.OnClick = [] { throw EFailure("QueryPerformanceCounter failed"); };
  EXPECT_THROW(form_.BatchRunMessageHandler(), EFailure);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "RunDone"), 0);
}

// The run measured every row but its report file could not be written: the
// exports still get the results, then the failure goes on to be shown (and
// the window, if any, stays open with the pane). No other failure does this.
TEST_F(BatchRun, AReportFileFailureAtTheEndStillGoesToTheExports) {
  // Set so that a call to it would show. The expected events contain neither RunDone nor
  // Terminate, because a report failure goes to OnBatchReportFailed instead.
  form_.OnBatchRunDone = [this] {
    events_.push_back("RunDone");
    return 0;
  };
  form_.OnBatchReportFailed = [this](const std::string& failure) { events_.push_back("ReportFailed " + failure); };
  form_.CommandLineArguments = {"-V"};
  form_.ValidateAllButton.OnClick = [this] {
    events_.push_back("ValidateAll");
    // Carries the system error code beside the text. The hook receives the text, and the caller
    // gets both in the exception.
    throw EFileError(ENOSPC, "Cannot write file \"/x/v.txt\". No space left on device");
  };
  try {
    form_.BatchRunMessageHandler();
    FAIL() << "the file error did not reach the caller";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Code(), ENOSPC);
  }
  const std::vector<std::string> expected{"Show",        "Disable", "ProcessMessages", "Enable",
                                          "ValidateAll", "ReportFailed Cannot write file \"/x/v.txt\". No space left on device"};
  EXPECT_EQ(events_, expected);

  events_.clear();
  // The same run with another kind of failure: it reaches the caller too, but no export hook is
  // told.
  form_.ValidateAllButton.OnClick = [] { throw EFailure("QueryPerformanceCounter failed"); };
  EXPECT_THROW(form_.BatchRunMessageHandler(), EFailure);
  // rfind with position 0 looks only at the beginning of the string, so this counts the events
  // that start with "Report".
  EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e.rfind("Report", 0) == 0; }),
            0);
}

// An interrupted run still reaches the hook that says and exports what was
// finished, and ends with 130 whatever the hook returns.
TEST_F(BatchRun, AnInterruptedRunEndsWith130AfterTheRunDoneHook) {
  // Returns 0 on purpose, so that the 130 expected below cannot have come from the hook.
  form_.OnBatchRunDone = [this] {
    events_.push_back("RunDone");
    return 0;
  };
  form_.ValidateAllButton.OnClick = [this] {
    events_.push_back("ValidateAll");
    throw EInterrupted{SIGINT};
  };
  form_.CommandLineArguments = {"-V"};
  form_.BatchRunMessageHandler();
  // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by that signal. The
  // exception does not leave the handler, unlike the failures above.
  const std::vector<std::string> expected{"Show", "Disable", "ProcessMessages", "Enable", "ValidateAll", "RunDone",
                                          "Terminate 130"};
  EXPECT_EQ(events_, expected);
}

TEST_F(BatchRun, RunsWithoutShellHooks) {
  // Empties all the hooks at once. The handler has to skip a hook that is not set, and without
  // Terminate it simply returns after the run.
  form_.Shell = {};
  form_.CommandLineArguments = {"-V"};
  form_.BatchRunMessageHandler();
  const std::vector<std::string> expected{"ValidateAll"};
  EXPECT_EQ(events_, expected);
}

}  // namespace
