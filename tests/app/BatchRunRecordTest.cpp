// The record of -B and -V on the form model: a run played through the form's
// hooks as the drivers call them, and the export and the word on priority
// that come of it. (A real Benchmark All takes minutes; the end-to-end test
// of -V --json runs the real thing.)
#include "app/BatchRunRecord.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/Interrupt.h"
#include "platform/X87.h"
#include "app/ValidationCommands.h"
#include "validation/ValidationSuite.h"
#include "platform/ThreadPriority.h"
#include "report/PaneText.h"
#include "report/ReportLine.h"
#include "report/JsonReader.h"
#include "tests/report/TempFolder.h"

namespace {

// Reads the stream from its beginning and leaves the position at the end, so later output is
// appended and a second call returns the old text together with the new.
std::string TextOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  return text;
}

// One row of a fake Benchmark All: what RunBenchmark leaves in the address
// field, the chart and the pane, then the driver's progress hook and the
// row's record.
struct FakeRow {
  // Line is the finished pane line, with tabs between the name, the alignment or the word
  // Exception, and the value.
  std::string Name, Address, Line;
  int Points;  // drawn before it ended; fewer than 255 when it failed
};

// The middle row ended in an exception after 17 points and has 9999 where a figure would stand.
// The addresses end in 0, 4 and 8, the digits that the export test expects as alignments.
const std::vector<FakeRow> Rows{
    {"CharPos_QZV_Hll_1_a", "08049100", "CharPos_QZV_Hll_1_a\t0\t269", 255},
    {"CharPos_YXTU_IA32_1_b", "080491A4", "CharPos_YXTU_IA32_1_b\tException\t9999", 17},
    {"CharPos_WQB_SSE2_1_c", "08049338", "CharPos_WQB_SSE2_1_c\t8\t61", 255},
};

// Gives each point a value of its own, so one exported under the wrong row or string would be
// noticed: row 2, string 3 gives 201. Most thirds have no finite decimal form, so comparing them
// exactly after the export also shows that no digits were lost.
double PointOf(size_t row, int string) { return 100.0 * static_cast<double>(row) + string / 3.0; }

// The record must be attached before this runs, because OnRunStarted and OnRowTimed are called
// without a check, whereas OnCandidateDone is optional and tested first. The priority is set ahead
// of OnRunStarted, which is where the record looks at it.
void PlayBenchmarkAll(TMainForm& form) {
  SetCurrentThreadPriority(ThreadPriority::Highest);
  form.OnRunStarted(static_cast<int>(Rows.size()));
  form.ReportRichEdit.Clear();
  for (size_t i = 0; i < Rows.size(); ++i) {
    form.AddressEdit.SetText(Rows[i].Address);
    form.Series1.Clear();
    for (int s = 1; s <= Rows[i].Points; ++s) form.Series1.AddXY(s, PointOf(i, s), "", clBlue);
    // The ordering puts the new line first, as a fast candidate's would be.
    std::vector<std::string> lines = form.ReportRichEdit.Lines();
    lines.insert(lines.begin(), Rows[i].Line);
    form.ReportRichEdit.SetLines(lines);
    if (form.OnCandidateDone) form.OnCandidateDone(static_cast<int>(i), Rows[i].Name, ParseReportLine(Rows[i].Line).Value);
    TimedRow row;
    row.Address = Rows[i].Address;
    // A failed row has the word Exception in the alignment column. Its 9999 is not passed on as a
    // figure, but the points drawn before it ended are.
    row.Timed = ParseReportLine(Rows[i].Line).Alignment != "Exception";
    if (row.Timed) row.Figure = std::stod(ParseReportLine(Rows[i].Line).Value);
    for (const TLineSeries::Point& point : form.Series1.Points()) row.Points.push_back(point.Y);
    form.OnRowTimed(static_cast<int>(i), Rows[i].Name, row);
  }
}

// The record Validate All gives for a pane line "name TAB digit TAB verdict".
ValidatedRow ValidatedRowOf(const std::string& line) {
  ValidatedRow row;
  // The digit becomes the last one of an eight-digit address: 4 gives 08049104, so address and
  // pane line agree on the alignment.
  row.Address = "0804910" + ParseReportLine(line).Alignment;
  row.Passed = ParseReportLine(line).Value == "Passed";
  return row;
}

// Runs each test in a temporary folder and gives it err_, a stream that takes the place of
// standard error. That file lies outside the folder, so Entries() lists nothing but what the
// record wrote. The base class is set up first and torn down last.
class BatchRunRecordTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    err_ = std::tmpfile();
    ASSERT_NE(err_, nullptr);
  }
  void TearDown() override {
    std::fclose(err_);
    TempFolderTest::TearDown();
  }
  std::FILE* err_ = nullptr;
};

TEST_F(BatchRunRecordTest, BenchmarkAllExportsTheBlockWithValuesAndPoints) {
  TMainForm form;
  int progressCalls = 0;
  form.OnCandidateDone = [&](int, const std::string&, const std::string&) { ++progressCalls; };
  BatchRunRecord record(true, {"run.json", "run.csv"}, err_);
  record.Attach(form);
  PlayBenchmarkAll(form);
  EXPECT_EQ(progressCalls, 3) << "the progress hook that was there still runs";
  ASSERT_TRUE(form.OnBatchRunDone);
  EXPECT_EQ(form.OnBatchRunDone(), 0) << TextOf(err_);

  const JsonValue j = ParseJson(ReadBytes("run.json"));
  EXPECT_EQ(j["command"].String, "benchmark");
  ASSERT_EQ(j["lines"].Array.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(j["lines"][i].String, form.ReportRichEdit[static_cast<int>(i)]);
  const JsonValue& candidates = j["candidates"];
  ASSERT_EQ(candidates.Array.size(), 3u);
  const char* digits[] = {"0", "4", "8"};  // the failed row's from its address
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(candidates[i]["name"].String, Rows[i].Name);
    EXPECT_EQ(candidates[i]["alignment"].String, digits[i]);
  }
  EXPECT_TRUE(candidates[1]["runs"].Array.empty()) << "an Exception line has no figures";
  for (size_t i : {0u, 2u}) {
    const JsonValue& run = candidates[i]["runs"][0];
    EXPECT_EQ(candidates[i]["runs"].Array.size(), 1u);
    EXPECT_EQ(run["value"].Number, i == 0 ? 269 : 61);
    EXPECT_TRUE(run["stable"].IsNull());
    ASSERT_EQ(run["value_points"].Array.size(), 255u);
    for (int s = 1; s <= 255; ++s) EXPECT_EQ(run["value_points"][s - 1].Number, PointOf(i, s));
  }
  const JsonValue& e = j["environment"];
  EXPECT_TRUE(e["processor_used"].IsNull());
  EXPECT_EQ(e["nice_asked"].Number, NiceValueOf(ThreadPriority::Highest));
  EXPECT_FALSE(e["processors_allowed"].Array.empty());
  EXPECT_FALSE(e["kernel"].String.empty());
  EXPECT_FALSE(j["tool_version"].String.empty());

  const std::string runs = ReadBytes("run.csv");
  // Benchmark All has no steadier figure: its columns stay empty.
  EXPECT_EQ(runs,
            "candidate,alignment,run,value,stable,stable_err_pct,settled,ns_per_call,verdict,failure_test,"
            "failure_string,failure_length,failure_positions,failure_character,failure_returned,failure_expected,"
            "failure,times_best\r\n"
            "CharPos_QZV_Hll_1_a,0,1,269,,,,,,,,,,,,,,\r\n"
            "CharPos_YXTU_IA32_1_b,4,,,,,,,,,,,,,,,,\r\n"  // the Exception line: no run
            "CharPos_WQB_SSE2_1_c,8,1,61,,,,,,,,,,,,,,\r\n");
  EXPECT_FALSE(ReadBytes("run-points.csv").empty());
  EXPECT_NE(ReadBytes("run-environment.csv").find("\r\ncommand,benchmark\r\n"), std::string::npos);
}

// The report line shows the figure as a whole number; the export keeps it
// as measured, as --bench's export keeps its values.
TEST_F(BatchRunRecordTest, BenchmarkAllExportsTheFigureUnrounded) {
  struct Case {
    double Figure;
    const char* Line;  // as the pane shows it
    const char* Csv;
  } cases[] = {
      {269.4375, "269", "269.4375"},
      {268.5, "269", "268.5"},
      {0.30000000000000004, "0", "0.30000000000000004"},
      // Past eight digits the line's value is an exponent form.
      {123456789.75, "1.2345679E+8", "123456789.75"},
  };
  for (const Case& c : cases) {
    TMainForm form;
    BatchRunRecord record(true, {"run.json", "run.csv"}, err_);
    record.Attach(form);
    form.OnRunStarted(1);
    form.ReportRichEdit.Add(std::string("CharPos_QZV_Hll_1_a\t0\t") + c.Line);
    TimedRow row;
    row.Address = "08049100";
    row.Timed = true;
    row.Figure = c.Figure;
    row.Points.assign(255, c.Figure / 255);
    form.OnRowTimed(0, "CharPos_QZV_Hll_1_a", row);
    ASSERT_EQ(form.OnBatchRunDone(), 0) << TextOf(err_);
    const JsonValue j = ParseJson(ReadBytes("run.json"));
    EXPECT_EQ(j["lines"][0].String, std::string("CharPos_QZV_Hll_1_a\t0\t") + c.Line);
    EXPECT_EQ(j["candidates"][0]["runs"][0]["value"].Number, c.Figure) << c.Csv;
    EXPECT_NE(ReadBytes("run.csv").find(std::string("\r\nCharPos_QZV_Hll_1_a,0,1,") + c.Csv + ","), std::string::npos)
        << c.Csv;
  }
}

TEST_F(BatchRunRecordTest, ValidateAllExportsTheLinesAndTheCandidatesWithoutRuns) {
  TMainForm form;
  BatchRunRecord record(false, {"run.json", ""}, err_);
  record.Attach(form);
  form.OnRunStarted(2);
  for (const char* line : {"CharPos_QZV_Hll_1_a\t0\tPassed", "CharPos_QZV_Hll_1_b\t4\tFailed"}) {
    form.ReportRichEdit.Add(line);
    form.Series1.AddXY(1, 2, "", clBlue);  // whatever the chart holds is no validation figure
    if (form.OnCandidateDone) form.OnCandidateDone(form.ReportRichEdit.Count() - 1, ParseReportLine(line).Name, ParseReportLine(line).Value);
    form.OnRowValidated(form.ReportRichEdit.Count() - 1, ParseReportLine(line).Name, ValidatedRowOf(line));
  }
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  const JsonValue j = ParseJson(ReadBytes("run.json"));
  EXPECT_EQ(j["command"].String, "validate");
  EXPECT_EQ(j["lines"][1].String, "CharPos_QZV_Hll_1_b\t4\tFailed");
  EXPECT_EQ(j["candidates"][1]["alignment"].String, "4");
  EXPECT_TRUE(j["candidates"][0]["runs"].Array.empty());
  EXPECT_EQ(j["environment"]["nice_asked"].Number, NiceValueOf(ThreadPriority::Lowest));
  EXPECT_EQ(Entries(), std::vector<std::string>{"run.json"});
  EXPECT_EQ(TextOf(err_), "");
}

TEST_F(BatchRunRecordTest, AFileThatCannotBeWrittenIsNamedAndTheOtherIsStillWritten) {
  TMainForm form;
  // There is no folder named missing, so the JSON file cannot be created. That makes the exit code
  // 1 but must not keep run.csv and its two companions from being written.
  BatchRunRecord record(true, {"missing/run.json", "run.csv"}, err_);
  record.Attach(form);
  PlayBenchmarkAll(form);
  EXPECT_EQ(form.OnBatchRunDone(), 1);
  // The message is searched for rather than compared with the whole text, because a user who may
  // not raise the priority gets a line about that in err_ as well.
  EXPECT_NE(TextOf(err_).find("charpos: cannot create " + (std::filesystem::current_path() / "missing/run.json").string() +
                               ": No such file or directory\n"),
            std::string::npos)
      << TextOf(err_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"run-environment.csv", "run-points.csv", "run.csv"}));
}

// The report file could not be written at the end: the exports that can be
// written still are, and one line says where the results are.
TEST_F(BatchRunRecordTest, AFailedReportFileStillGetsTheExportsWrittenAndSaysWhere) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    ExportTargets Exports;
    bool Window;
    std::string Where;
    std::vector<std::string> Written;
  } cases[] = {
      {{"run.json", "run.csv"}, false,
       here + "/run.json, " + here + "/run.csv, " + here + "/run-points.csv, " + here + "/run-environment.csv",
       {"run-environment.csv", "run-points.csv", "run.csv", "run.json"}},
      {{"missing/run.json", "run.csv"}, false,
       here + "/run.csv, " + here + "/run-points.csv, " + here + "/run-environment.csv",
       {"run-environment.csv", "run-points.csv", "run.csv"}},
      {{}, false, "the progress lines above", {}},
      {{}, true, "the report pane, which can be saved", {}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Entries()) std::filesystem::remove(name);
    std::rewind(err_);
    ASSERT_EQ(ftruncate(fileno(err_), 0), 0);
    TMainForm form;
    BatchRunRecord record(true, c.Exports, err_);
    record.SetWindowShown(c.Window);
    record.Attach(form);
    PlayBenchmarkAll(form);
    ASSERT_TRUE(form.OnBatchReportFailed);
    form.OnBatchReportFailed("Cannot write file \"x\". No space left on device");
    const std::string err = TextOf(err_);
    EXPECT_NE(err.find(std::string("charpos: the report file could not be written (") +
                       (c.Window ? "see the message in the window" : "see below") + "); this run's results are in " +
                       c.Where + ".\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Entries(), c.Written);
    if (!c.Exports.Json.empty() && c.Written.size() == 4) {
      EXPECT_EQ(ParseJson(ReadBytes("run.json"))["lines"].Array.size(), Rows.size());
    }
  }
}

TEST_F(BatchRunRecordTest, WithoutExportsNothingIsWritten) {
  TMainForm form;
  BatchRunRecord record(true, {}, err_);
  // The record is attached and the run is complete, so the empty folder comes from the missing
  // targets and not from hooks that were never called.
  record.Attach(form);
  PlayBenchmarkAll(form);
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  EXPECT_TRUE(Entries().empty());
}

// Linux keeps a nice value for each thread and accepts a thread id here, so this reads the
// priority of the calling thread, the one SetCurrentThreadPriority changes.
int ThreadNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }
void SetThreadNice(int nice) { setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice); }

// Anyone may lower a thread's priority, so a priority below the one asked for
// stands in for a user who may not raise it.
TEST_F(BatchRunRecordTest, BenchmarkAllSaysOnceWhenItRunsBelowTheHighestPriority) {
  const int start = ThreadNice();
  const int asked = NiceValueOf(ThreadPriority::Highest);
  TMainForm form;
  BatchRunRecord benchmark(true, {}, err_);
  benchmark.Attach(form);
  // Other users may be refused the raise, so the case in which nothing is said is tried as root
  // only.
  if (geteuid() == 0) {
    SetThreadNice(asked);
    form.OnRunStarted(80);
    EXPECT_EQ(TextOf(err_), "") << "no word when the priority was obtained";
  }
  // Three steps short of what is asked counts as not obtained. OnRunStarted then runs twice, and
  // since the whole text is compared, a repeated message would fail the test.
  SetThreadNice(asked + 3);
  form.OnRunStarted(80);
  form.OnRunStarted(80);
  const std::string expected = "charpos: Could not raise the priority: running at nice " + std::to_string(asked + 3) +
                               " instead of " + std::to_string(asked) + "\n";
  EXPECT_EQ(TextOf(err_), expected);

  // Validate All asks for the lowest priority: nothing to say.
  TMainForm validation;
  // This record shares err_ with the first one, so an unchanged text shows that it added nothing.
  BatchRunRecord validate(false, {}, err_);
  validate.Attach(validation);
  // 19 is the highest nice value on Linux, so the sum is capped there.
  SetThreadNice(std::min(19, asked + 8));
  validation.OnRunStarted(80);
  EXPECT_EQ(TextOf(err_), expected);
  SetThreadNice(start);
}

}  // namespace

namespace {

// The wrong routines of the test object, by name.
CharPosFunction WrongRoutine(const std::string& name) {
  // Static, so the library is loaded at the first call and later lookups search the same list.
  static const std::vector<LoadedCandidate> loaded = LoadCandidateFile(std::string(OWNCANDIDATES_DIR) + "/libwrong.so");
  for (const LoadedCandidate& c : loaded)
    if (c.Name == name) return c.Entry;
  // The fatal assertions cannot be used in a function that returns a value, so the failure is
  // recorded here and the caller receives a null pointer.
  ADD_FAILURE() << name << " not in libwrong.so";
  return nullptr;
}

// Standard error without the word on a priority that could not be raised,
// which depends on who runs the test.
std::string WithoutPriorityWord(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Each piece keeps its line break, so the kept lines join up unchanged. In "a\nb" the first
    // piece is the 2 characters from 0, and the second starts at 2 and runs to the end.
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    // With position 0, rfind can match at the start of the line only, so this drops a line that
    // begins with the phrase and not one that merely contains it.
    if (line.rfind("charpos: Could not raise the priority", 0) != 0) kept += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept;
}

// One row of a run on the form: CurrentCandidate is the row's routine when
// the driver calls the progress hook, as after SelectCandidate.
struct PlayedRow {
  std::string Name;
  CharPosFunction Entry;
  std::string Value;  // of the report line
};

// count is only what the run announces; the loop goes by rows. The number of rows has to be passed
// for the run to count as complete.
void PlayRows(TMainForm& form, const std::vector<PlayedRow>& rows, size_t count) {
  form.OnRunStarted(static_cast<int>(count));
  for (size_t i = 0; i < rows.size(); ++i) {
    // Set ahead of the hooks, because the results are checked by calling the routine, and the
    // hooks are given only its name, an address and figures.
    CurrentCandidate = rows[i].Entry;
    form.AddressEdit.SetText("08049100");
    form.ReportRichEdit.Add(rows[i].Name + "\t0\t" + rows[i].Value);
    if (form.OnCandidateDone) form.OnCandidateDone(static_cast<int>(i), rows[i].Name, rows[i].Value);
    TimedRow row;
    row.Address = "08049100";
    row.Timed = true;
    row.Figure = std::stod(rows[i].Value);
    form.OnRowTimed(static_cast<int>(i), rows[i].Name, row);
  }
}

// Adds what it takes to call real candidates: the tool's x87 control word, the fault handlers and
// the benchmark strings. TearDown releases the strings and resets the current candidate and the
// control word before the base class cleans up.
class BatchRunRecordResults : public BatchRunRecordTest {
 protected:
  void SetUp() override {
    BatchRunRecordTest::SetUp();
    SetX87ControlWord(ToolControlWord);
    InstallFaultHandlers();
    BuildBenchmarkStrings();
  }
  void TearDown() override {
    ReleaseBenchmarkStrings();
    CurrentCandidate = saved_;
    SetX87ControlWord(DefaultControlWord);
    BatchRunRecordTest::TearDown();
  }
  // Initialized when the fixture is constructed, before a test body can change CurrentCandidate.
  CharPosFunction saved_ = CurrentCandidate;
};

// Headless Benchmark All names every row whose results on the benchmark
// strings are wrong, with the string, the character, returned and expected;
// the exit code stays 0, as Benchmark All's does.
TEST_F(BatchRunRecordResults, HeadlessBenchmarkAllNamesTheRowsWithWrongResults) {
  const CharPosFunction right = CandidateRowAt(0).Entry;
  const std::vector<PlayedRow> rows{{"CharPos_QZV_Hll_1_a", right, "269"},
                                    {"CharPos_Wrong_LastOccurrence", WrongRoutine("CharPos_Wrong_LastOccurrence"), "250"},
                                    {"CharPos_Wrong_SignedChar", WrongRoutine("CharPos_Wrong_SignedChar"), "300"},
                                    {"CharPos_Wrong_FarX", WrongRoutine("CharPos_Wrong_FarX"), "280"}};
  TMainForm form;
  BatchRunRecord record(true, {"run.json", ""}, err_);
  record.CheckBenchmarkResults(true);
  record.Attach(form);
  PlayRows(form, rows, rows.size());
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  // The signed-character routine is right on strings of plain letters.
  EXPECT_EQ(WithoutPriorityWord(TextOf(err_)),
            "charpos: CharPos_Wrong_LastOccurrence returns wrong results on the benchmark strings, so its value times "
            "a wrong routine: benchmark string 3, string of length 5 \"AATXX\", character 'X' (88) at 4, 5: returned 5, "
            "expected 4\n"
            "charpos: CharPos_Wrong_FarX returns wrong results on the benchmark strings, so its value times a wrong "
            "routine: benchmark string 64, string of length 76 \"AAAAAAAAAAAAAAAAAAAAAAAA\"..., character 'X' (88) at "
            "65, 66, 67, 68 and 8 more: returned 0, expected 65\n");
  const JsonValue j = ParseJson(ReadBytes("run.json"));
  const JsonValue& c = j["candidates"];
  EXPECT_TRUE(c[0]["failure"].IsNull());
  EXPECT_TRUE(c[1]["verdict"].IsNull()) << "Benchmark All validates nothing";
  EXPECT_EQ(c[1]["failure"]["string_number"].Number, 3);
  EXPECT_EQ(c[1]["failure"]["character"].Number, 'X');
  EXPECT_EQ(c[1]["failure"]["returned"].Number, 5);
  EXPECT_EQ(c[1]["failure"]["expected"].Number, 4);
  EXPECT_TRUE(c[2]["failure"].IsNull());
  EXPECT_EQ(c[3]["failure"]["string_number"].Number, 64);
  EXPECT_FALSE(j["interrupted"].Bool);

  // With a window nothing is checked.
  std::FILE* windowErr = std::tmpfile();
  ASSERT_NE(windowErr, nullptr);
  TMainForm windowed;
  BatchRunRecord quiet(true, {}, windowErr);
  quiet.Attach(windowed);
  PlayRows(windowed, rows, rows.size());
  EXPECT_EQ(windowed.OnBatchRunDone(), 0);
  EXPECT_EQ(WithoutPriorityWord(TextOf(windowErr)), "");
  std::fclose(windowErr);
}

// Validate All's export carries each failed row's reason from the suite
// that has just run on it.
TEST_F(BatchRunRecordResults, ValidateAllExportsTheReasonOfEachFailure) {
  TMainForm form;
  BatchRunRecord record(false, {"run.json", "run.csv"}, err_);
  record.Attach(form);
  form.OnRunStarted(2);
  const std::pair<const char*, CharPosFunction> rows[] = {{"CharPos_QZV_Hll_1_a", CandidateRowAt(0).Entry},
                                                          {"CharPos_Wrong_OffByOne", WrongRoutine("CharPos_Wrong_OffByOne")}};
  for (int i = 0; i < 2; ++i) {
    CurrentCandidate = rows[i].second;
    ValidatedRow row;
    row.Address = "08049100";
    row.Outcome = RunGuarded([&] { return RunValidationSuite(); });
    ShowValidationField(form.ErrorEdit, row.Outcome.Field);
    row.Passed = row.Outcome.Passed();
    const std::string verdict = row.Passed ? "Passed" : "Failed";
    form.ReportRichEdit.Add(std::string(rows[i].first) + "\t0\t" + verdict);
    if (form.OnCandidateDone) form.OnCandidateDone(i, rows[i].first, verdict);
    form.OnRowValidated(i, rows[i].first, row);
  }
  EXPECT_EQ(form.ErrorEdit.Text(), "0 <> 1") << "the window's field keeps its short text";
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  const JsonValue j = ParseJson(ReadBytes("run.json"));
  EXPECT_EQ(j["candidates"][0]["verdict"].String, "Passed");
  EXPECT_TRUE(j["candidates"][0]["failure"].IsNull());
  const JsonValue& f = j["candidates"][1]["failure"];
  EXPECT_EQ(j["candidates"][1]["verdict"].String, "Failed");
  EXPECT_EQ(f["test"].Number, 1);
  EXPECT_EQ(f["text"].String, "0 <> 1");
  EXPECT_EQ(f["length"].Number, 1);
  EXPECT_EQ(f["positions"][0].Number, 1);
  EXPECT_EQ(f["character"].Number, 'Y');
  EXPECT_EQ(f["returned"].Number, 0);
  EXPECT_EQ(f["expected"].Number, 1);
  EXPECT_EQ(f["reason"].String, DescribeVerdict(LastValidationVerdict()));
  EXPECT_NE(ReadBytes("run.csv").find("\r\nCharPos_Wrong_OffByOne,0,,,,,,,Failed,1,,1,1,89,0,1,\"0 <> 1 [test 1 ("),
            std::string::npos)
      << ReadBytes("run.csv");
}

// Stopped by a signal before its last candidate: said, exported as
// interrupted, exit code 130. A signal after the last one changes nothing.
TEST_F(BatchRunRecordTest, AnInterruptedRunSaysHowFarItGotAndExportsWhatWasFinished) {
  const InterruptScope interrupts;
  TMainForm form;
  BatchRunRecord record(false, {"run.json", ""}, err_);
  record.Attach(form);
  form.OnRunStarted(80);
  for (const char* line : {"CharPos_QZV_Hll_1_a\t0\tPassed", "CharPos_QZV_Hll_1_b\t4\tPassed"}) {
    form.ReportRichEdit.Add(line);
    if (form.OnCandidateDone) form.OnCandidateDone(form.ReportRichEdit.Count() - 1, ParseReportLine(line).Name, ParseReportLine(line).Value);
    form.OnRowValidated(form.ReportRichEdit.Count() - 1, ParseReportLine(line).Name, ValidatedRowOf(line));
  }
  EXPECT_EQ(form.OnBatchRunDone(), 0) << "no signal yet";
  std::raise(SIGINT);
  EXPECT_EQ(form.OnBatchRunDone(), ExitInterrupted);
  EXPECT_EQ(TextOf(err_), "charpos: interrupted after 2 of 80 candidates\n");
  const JsonValue j = ParseJson(ReadBytes("run.json"));
  EXPECT_TRUE(j["interrupted"].Bool);
  EXPECT_EQ(j["candidates"].Array.size(), 2u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"run.json"}) << "no temporary file left";

  TMainForm whole;
  BatchRunRecord complete(false, {}, err_);
  complete.Attach(whole);
  whole.OnRunStarted(1);
  whole.ReportRichEdit.Add("CharPos_QZV_Hll_1_a\t0\tPassed");
  if (whole.OnCandidateDone) whole.OnCandidateDone(0, "CharPos_QZV_Hll_1_a", "Passed");
  whole.OnRowValidated(0, "CharPos_QZV_Hll_1_a", ValidatedRowOf("CharPos_QZV_Hll_1_a\t0\tPassed"));
  EXPECT_EQ(whole.OnBatchRunDone(), 0);
}

}  // namespace
