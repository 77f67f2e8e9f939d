// The files a run will write, looked at before it starts: an export over a
// report file is bad usage, an export or report file that cannot be written
// is named with its full path, and the timing commands refuse before they
// time anything.
#include "app/OutputFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/HeadlessCommands.h"
#include "platform/LongOptions.h"
#include "report/ReportRun.h"
#include "tests/report/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class OutputFilesTest : public TempFolderTest {
 protected:
  // Joins text without tidying it, so the expected path is the plain one even where the argument
  // went through "here/" or "sub/..".
  static std::string Full(const std::string& name) { return (fs::current_path() / name).string(); }
  const ReportFileNames names_{"CharPos_1.0.0_Validation_T.txt", "CharPos_1.0.0_Benchmark_T.txt", "unused"};
};

// Expects each clash to be reported as a usage error that quotes the argument as typed and then
// the full path of the file it would hit. Only the benchmark report exists on disk, so the
// validation cases show that a clash is found by path, before there is a file to compare.
TEST_F(OutputFilesTest, AnExportOverAReportFileIsBadUsage) {
  fs::create_directory("sub");
  // The link points at its own folder, so here/X and X are one file although their texts differ.
  fs::create_directory_symlink(".", "here");
  WriteBytes(names_.Benchmark, "old\r\n");
  struct Case {
    ExportTargets Exports;
    std::string Message;  // none: allowed
  } cases[] = {
      {{names_.Validation, ""},
       "--json " + names_.Validation + " would replace the report file " + Full(names_.Validation) +
           ", which keeps every run's block; export to another file"},
      {{"", "./" + names_.Benchmark},
       "--csv ./" + names_.Benchmark + " would replace the report file " + Full(names_.Benchmark) +
           ", which keeps every run's block; export to another file"},
      // The same file by another way: a folder link, a folder and back.
      {{"here/" + names_.Benchmark, ""},
       "--json here/" + names_.Benchmark + " would replace the report file " + Full(names_.Benchmark) +
           ", which keeps every run's block; export to another file"},
      {{"sub/../" + names_.Validation, ""},
       "--json sub/../" + names_.Validation + " would replace the report file " + Full(names_.Validation) +
           ", which keeps every run's block; export to another file"},
      // One of the CSV files beside the one named.
      {{"", "CharPos_1.0.0_Validation.txt"}, ""},
      {{"", "CharPos_1.0.0.txt"}, ""},
      {{"a.csv", "a.csv"}, "--json and --csv would both write " + Full("a.csv")},
      {{"a-points.csv", "a.csv"}, "--json and --csv would both write " + Full("a-points.csv")},
      {{"sub/" + names_.Validation, "out.csv"}, ""},
      {{"", ""}, ""},
  };
  // A case that throws nothing leaves the message empty, which is how the allowed ones are told
  // apart. An exception of another type is not caught and fails the test.
  for (const Case& c : cases) {
    std::string message;
    try {
      CheckExportsSpareReportFiles(c.Exports, names_);
    } catch (const ELongOptionUsage& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.Message) << c.Exports.Json << " / " << c.Exports.Csv;
  }
  // The check must leave the report it protects byte for byte as it was.
  EXPECT_EQ(ReadBytes(names_.Benchmark), "old\r\n");
}

TEST_F(OutputFilesTest, EveryFileThatCannotBeWrittenIsNamed) {
  fs::create_directory("folder.json");
  // One CSV name stands for three files, so two bad exports give four refusals, the JSON one
  // first. The empty report name adds none.
  EXPECT_EQ(OutputFileRefusals({"folder.json", "missing/x.csv"}, "", false),
            (std::vector<std::string>{"cannot write " + Full("folder.json") + ": Is a directory",
                                      "cannot create " + Full("missing/x.csv") + ": No such file or directory",
                                      "cannot create " + Full("missing/x-points.csv") + ": No such file or directory",
                                      "cannot create " + Full("missing/x-environment.csv") +
                                          ": No such file or directory"}));
  EXPECT_EQ(OutputFileRefusals({"ok.json", "ok.csv"}, "report.txt", false), std::vector<std::string>{});
  // Also covers the accepted names above: finding that ok.json, ok.csv and report.txt can be
  // written must not leave them behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder.json"}) << "the check wrote something";

  // A folder in the report file's place stays, even with -C.
  fs::create_directory("report.txt");
  for (const bool deletedFirst : {false, true})
    EXPECT_EQ(OutputFileRefusals({}, "report.txt", deletedFirst),
              std::vector<std::string>{"cannot write " + Full("report.txt") + ": Is a directory"});
}

TEST_F(OutputFilesTest, TheTimingCommandsRefuseBeforeTheyTimeAnything) {
  // The command is given no report names by the test, so names_ would not do here: the last case
  // clashes only with the name the program composes for itself.
  const std::string benchmark = ComposeReportFileNames().Benchmark;
  // For "." the expected path is the folder itself, as Full(".") would end in "/.". A file that
  // cannot be written gives exit code 1 and a second line saying nothing was run; bad usage gives
  // ExitUsage and its one line.
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Err;
  } cases[] = {
      {{"--bench", "CharPos_QZV_Hll_1_a", "--json", "/nonexistent/dir/v.json"},
       1,
       "charpos: cannot create /nonexistent/dir/v.json: No such file or directory\ncharpos: nothing was run.\n"},
      {{"--compare", "CharPos_QZV_Hll_1_a", "CharPos_QZV_Hll_1_b", "--json", "."},
       1,
       "charpos: cannot write " + fs::current_path().string() + ": Is a directory\ncharpos: nothing was run.\n"},
      {{"--bench", "CharPos_QZV_Hll_1_a", "--csv", benchmark},
       ExitUsage,
       "charpos: --csv " + benchmark + " would replace the report file " + Full(benchmark) +
           ", which keeps every run's block; export to another file\n"},
  };
  for (const Case& c : cases) {
    // A tmpfile goes away when closed, so capturing the output does not disturb the check for an
    // empty folder at the end.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = RunHeadlessCommands(ParseLongOptions(c.Arguments, CharPosLongOptions()), out, err);
    // Closes the stream it reads, so it can be called only once for each. The rewind is needed
    // because the command left the position at the end of what it wrote.
    const auto text = [](std::FILE* f) {
      std::rewind(f);
      std::string s;
      char buffer[512];
      while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) s.append(buffer, n);
      std::fclose(f);
      return s;
    };
    EXPECT_EQ(code, c.ExitCode) << c.Arguments.back();
    EXPECT_EQ(text(out), "") << c.Arguments.back();
    // Nothing else: no "timing ..." line, no priority word.
    EXPECT_EQ(text(err), c.Err);
  }
  // No refused command may leave an export, a report or a probe file in the folder.
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
