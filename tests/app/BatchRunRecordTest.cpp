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
#include "platform/ThreadPriority.h"
#include "report/ReportLine.h"
#include "tests/report/JsonReader.h"
#include "tests/report/TempFolder.h"

namespace {

std::string TextOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  return text;
}

// One row of a fake Benchmark All: what RunBenchmark leaves in the address
// field, the chart and the pane, then the driver's progress hook.
struct FakeRow {
  std::string Name, Address, Line;
  int Points;  // drawn before it ended; fewer than 255 when it failed
};

const std::vector<FakeRow> Rows{
    {"CharPos_QZV_Hll_1_a", "08049100", "CharPos_QZV_Hll_1_a\t0\t269", 255},
    {"CharPos_YXTU_IA32_1_b", "080491A4", "CharPos_YXTU_IA32_1_b\tException\t9999", 17},
    {"CharPos_WQB_SSE2_1_c", "08049338", "CharPos_WQB_SSE2_1_c\t8\t61", 255},
};

double PointOf(size_t row, int string) { return 100.0 * static_cast<double>(row) + string / 3.0; }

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
    form.OnCandidateDone(static_cast<int>(i), Rows[i].Name, ParseReportLine(Rows[i].Line).Value);
  }
}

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

  const JsonValue j = JsonReader::Parse(ReadBytes("run.json"));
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
  EXPECT_EQ(runs, "candidate,alignment,run,value,stable\r\nCharPos_QZV_Hll_1_a,0,1,269,\r\nCharPos_WQB_SSE2_1_c,8,1,61,\r\n");
  EXPECT_FALSE(ReadBytes("run-points.csv").empty());
  EXPECT_NE(ReadBytes("run-environment.csv").find("\r\ncommand,benchmark\r\n"), std::string::npos);
}

TEST_F(BatchRunRecordTest, ValidateAllExportsTheLinesAndTheCandidatesWithoutRuns) {
  TMainForm form;
  BatchRunRecord record(false, {"run.json", ""}, err_);
  record.Attach(form);
  form.OnRunStarted(2);
  for (const char* line : {"CharPos_QZV_Hll_1_a\t0\tPassed", "CharPos_QZV_Hll_1_b\t4\tFailed"}) {
    form.ReportRichEdit.Add(line);
    form.Series1.AddXY(1, 2, "", clBlue);  // whatever the chart holds is no validation figure
    form.OnCandidateDone(form.ReportRichEdit.Count() - 1, ParseReportLine(line).Name, ParseReportLine(line).Value);
  }
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  const JsonValue j = JsonReader::Parse(ReadBytes("run.json"));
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
  BatchRunRecord record(true, {"missing/run.json", "run.csv"}, err_);
  record.Attach(form);
  PlayBenchmarkAll(form);
  EXPECT_EQ(form.OnBatchRunDone(), 1);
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
      EXPECT_EQ(JsonReader::Parse(ReadBytes("run.json"))["lines"].Array.size(), Rows.size());
    }
  }
}

TEST_F(BatchRunRecordTest, WithoutExportsNothingIsWritten) {
  TMainForm form;
  BatchRunRecord record(true, {}, err_);
  record.Attach(form);
  PlayBenchmarkAll(form);
  EXPECT_EQ(form.OnBatchRunDone(), 0);
  EXPECT_TRUE(Entries().empty());
}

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
  if (geteuid() == 0) {
    SetThreadNice(asked);
    form.OnRunStarted(80);
    EXPECT_EQ(TextOf(err_), "") << "no word when the priority was obtained";
  }
  SetThreadNice(asked + 3);
  form.OnRunStarted(80);
  form.OnRunStarted(80);
  const std::string expected = "charpos: Could not raise the priority: running at nice " + std::to_string(asked + 3) +
                               " instead of " + std::to_string(asked) + "\n";
  EXPECT_EQ(TextOf(err_), expected);

  // Validate All asks for the lowest priority: nothing to say.
  TMainForm validation;
  BatchRunRecord validate(false, {}, err_);
  validate.Attach(validation);
  SetThreadNice(std::min(19, asked + 8));
  validation.OnRunStarted(80);
  EXPECT_EQ(TextOf(err_), expected);
  SetThreadNice(start);
}

}  // namespace
