/*
 * Checks how report files are named, headed, appended to, saved, locked and deleted, using real
 * files and comparing exact bytes. The header tests write a line and read it back. The file tests
 * put lines into a pane, append or save it under a bare name, then compare the file, the caller's
 * line list and the folder's entries. Failure tests bring on real system errors through
 * permissions, size limits and directories, and expect both the full path and the errno text in
 * the message. Tests that change process-wide state, such as the environment, limits, signal
 * handling or the file notice, put it back before they end.
 */
#include "report/ReportFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "report/TextFile.h"
#include "tests/report/TempFolder.h"

namespace {

// A report pane holding `lines`.
struct PaneWith : TReportPane {
  explicit PaneWith(std::vector<std::string> lines) : TReportPane("ReportRichEdit", {}) { SetLines(std::move(lines)); }
};

// Sets (or clears) an environment variable for one test.
class EnvScope {
 public:
  // The old value is copied into a string because the pointer from getenv may go stale once setenv
  // changes the environment. had_ keeps "was unset" apart from "was empty", so the destructor can
  // restore either state. A null value clears the variable.
  EnvScope(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    // The C library caches the zone it read from TZ, and localtime_r need not look at it again.
    // Without this call a new TZ might go unnoticed; the destructor repeats it for the restored
    // value.
    tzset();
  }
  ~EnvScope() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
    tzset();
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// The target tag comes last and is taken over unchanged, so a tag with underscores of its own,
// such as Blended_SSE2_Intel_F6_M13, adds further underscore-separated parts before ".txt".
TEST(ReportFileNames, FollowThePatternsWithVersionAndTargetTag) {
  const ReportFileNames amd = ComposeReportFileNames("5.2.0", "AMD_64");
  EXPECT_EQ(amd.Validation, "CharPos_5.2.0_Validation_AMD_64.txt");
  EXPECT_EQ(amd.Benchmark, "CharPos_5.2.0_Benchmark_AMD_64.txt");
  EXPECT_EQ(amd.Results, "CharPos_5.2.0_Results_AMD_64.txt");
  const ReportFileNames blended = ComposeReportFileNames("5.2.0", "Blended_SSE2_Intel_F6_M13");
  EXPECT_EQ(blended.Validation, "CharPos_5.2.0_Validation_Blended_SSE2_Intel_F6_M13.txt");
  EXPECT_EQ(blended.Benchmark, "CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6_M13.txt");
  EXPECT_EQ(blended.Results, "CharPos_5.2.0_Results_Blended_SSE2_Intel_F6_M13.txt");
}

// Spacing is part of the form: the second line has a blank before the colon in "CPU :", and
// LinesOfAnotherFormAreNone expects "CPU: " to be refused. Empty settings still leave their pair
// of quotes.
TEST(ReportHeaders, LinesHaveTheirExactForms) {
  EXPECT_EQ(ReportHeaderLine1("benchmark", "01/02/24", "03:04:05", "charpos", "5.2.0", "-O2 -m32"),
            "[01/02/24 03:04:05] Running \"charpos\" benchmark version 5.2.0 with compiler settings: \"-O2 -m32\".");
  EXPECT_EQ(ReportHeaderLine1("validation", "d", "t", "p", "v", ""),
            "[d t] Running \"p\" validation version v with compiler settings: \"\".");
  EXPECT_EQ(ReportHeaderLine2("Linux (6.1.0) Debian", "Intel 3000 MHz", "SSE2 MMX"),
            "OS: \"Linux (6.1.0) Debian\". CPU :\"Intel 3000 MHz / SSE2 MMX\".");
}

// What a reader of collected report files takes back from the header lines
// is what the writer was given, blanks and quotes inside the texts included.
TEST(ReportHeaders, EachLineReadsBackAsItWasWritten) {
  // The third row puts quotes into the program name and both quotes and the word "version" into
  // the settings, so a reader that simply split at the first quote or the last "version" would cut
  // in the wrong place.
  const struct {
    const char *RunWord, *Date, *Time, *Program, *Version, *Settings;
  } firsts[] = {
      {"benchmark", "01/02/24", "03:04:05", "charpos", "5.2.0", "-O2 -m32"},
      {"validation", "d", "t", "p", "v", ""},
      {"benchmark", "1/5/27", "10:00:00 PM", "my \"charpos\" build", "5.2.0", "R- \"Q-\" version 9"},
  };
  for (const auto& c : firsts) {
    const std::string line = ReportHeaderLine1(c.RunWord, c.Date, c.Time, c.Program, c.Version, c.Settings);
    const std::optional<ReportHeader1> read = ReadReportHeaderLine1(line);
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->When, std::string(c.Date) + " " + c.Time) << line;
    EXPECT_EQ(read->ProgramFileName, c.Program) << line;
    EXPECT_EQ(read->RunWord, c.RunWord) << line;
    EXPECT_EQ(read->VersionText, c.Version) << line;
    EXPECT_EQ(read->CompilerSettings, c.Settings) << line;
  }
  // "A / B, 2.0 MHz" holds the same " / " that separates the CPU from the features. The written
  // text is "A / B, 2.0 MHz / Intel MMX", so the split has to be at the last separator, not the
  // first. The second row covers an empty OS and empty features.
  const struct {
    const char *Os, *Cpu, *Features;
  } seconds[] = {
      {"Linux (6.1.0) Debian", "Intel 3000 MHz", "SSE2 MMX"},
      {"", "X, 1729.0 MHz", ""},
      {"Debian \"bookworm\"", "A / B, 2.0 MHz", "Intel MMX"},
  };
  for (const auto& c : seconds) {
    const std::string line = ReportHeaderLine2(c.Os, c.Cpu, c.Features);
    const std::optional<ReportHeader2> read = ReadReportHeaderLine2(line);
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->Os, c.Os) << line;
    EXPECT_EQ(read->Cpu, c.Cpu) << line;
    EXPECT_EQ(read->Features, c.Features) << line;
    // CpuAt is an offset into the whole header line, not into the quoted CPU text: cutting
    // Cpu.size() characters from there must give the CPU text again.
    EXPECT_EQ(line.substr(read->CpuAt, read->Cpu.size()), c.Cpu) << line;
  }
}

// Apart from the empty and one-letter lines, the first-line cases each depart from the valid form
// in one spot: final period, opening bracket, "Running", the run word, an empty version,
// "version", or the words before the settings. The reader must match the whole frame and return no
// value otherwise.
TEST(ReportHeaders, LinesOfAnotherFormAreNone) {
  for (const char* line : {"", "x", "[d t] Running \"p\" benchmark version 5.2.0 with compiler settings: \"s\"",
                           "d t] Running \"p\" benchmark version 5.2.0 with compiler settings: \"s\".",
                           "[d t] Started \"p\" benchmark version 5.2.0 with compiler settings: \"s\".",
                           "[d t] Running \"p\" results version 5.2.0 with compiler settings: \"s\".",
                           "[d t] Running \"p\" benchmark version  with compiler settings: \"s\".",
                           "[d t] Running \"p\" benchmark release 5.2.0 with compiler settings: \"s\".",
                           "[d t] Running \"p\" benchmark version 5.2.0 built with: \"s\"."})
    EXPECT_FALSE(ReadReportHeaderLine1(line)) << line;
  for (const char* line : {"", "OS: \"x\". CPU :\"y / z\"", "OS \"x\". CPU :\"y / z\".", "OS: \"x\". cpu :\"y / z\".",
                           "OS: \"x\". CPU: \"y / z\"."})
    EXPECT_FALSE(ReadReportHeaderLine2(line)) << line;
}

TEST(ReportHeaders, DateAndTimeUseTheLocaleFormats) {
  // Both variables must be set before the calls below. TZ makes the expected clock time
  // independent of the machine's zone, and LC_ALL outranks LANG and the single LC_ variables, so
  // the user's own locale cannot change the formats.
  EnvScope tz("TZ", "UTC0");
  EnvScope all("LC_ALL", "C");
  const std::time_t when = 1704164645;  // 2024-01-02 03:04:05 UTC
  EXPECT_EQ(ShortDateText(when), "01/02/24");
  EXPECT_EQ(LongTimeText(when), "03:04:05");
}

TEST(ReportHeaders, AnUnknownLocaleFallsBackToTheCFormats) {
  EnvScope tz("TZ", "UTC0");
  EnvScope all("LC_ALL", "xx_NOWHERE.none");
  const std::time_t when = 1704164645;
  EXPECT_EQ(ShortDateText(when), "01/02/24");
  EXPECT_EQ(LongTimeText(when), "03:04:05");
}

// Tests of this group use bare relative names, and Full() builds expected messages from the
// current folder. A test that changed the working folder would therefore move its files and alter
// the paths it expects.
class ReportFileTest : public TempFolderTest {};

// How the messages name a file in the working folder: by its full path.
std::string Full(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

const char* const BenchmarkFile = "CharPos_5.2.0_Benchmark_AMD_64.txt";
const char* const ValidationFile = "CharPos_5.2.0_Validation_AMD_64.txt";

TEST_F(ReportFileTest, FirstAppendCreatesOneBlockEndedByCrLf) {
  PaneWith pane({"CharPos_A_1_a\t0\t120", "CharPos_A_1_b\t4\t130"});
  // The list starts with a stale entry to show that an append to a file that does not exist yet
  // empties it first; otherwise "left over" would end up in the list or the file.
  std::vector<std::string> lines{"left over"};
  AppendBlockToReportFile(BenchmarkFile, "H1", "H2", pane, lines);
  EXPECT_EQ(ReadBytes(BenchmarkFile), "H1\r\nH2\r\nCharPos_A_1_a\t0\t120\r\nCharPos_A_1_b\t4\t130\r\n\r\n");
  // The last, empty entry is the blank line that closes a block. Written with its own line end, it
  // gives the second CR LF at the end of the file.
  EXPECT_EQ(lines, (std::vector<std::string>{"H1", "H2", "CharPos_A_1_a\t0\t120", "CharPos_A_1_b\t4\t130", ""}));
  // Comparing the whole folder also catches a temporary or lock file that an append might leave
  // beside the report.
  EXPECT_EQ(Entries(), std::vector<std::string>{BenchmarkFile});
}

TEST_F(ReportFileTest, SecondAppendKeepsTheFirstBlockByteForByte) {
  std::vector<std::string> lines;
  AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({"a\t0\t1"}), lines);
  const std::string first = ReadBytes(BenchmarkFile);
  AppendBlockToReportFile(BenchmarkFile, "H3", "H4", PaneWith({"b\t0\t2", "c\t0\t3"}), lines);
  EXPECT_EQ(ReadBytes(BenchmarkFile), first + "H3\r\nH4\r\nb\t0\t2\r\nc\t0\t3\r\n\r\n");
}

TEST_F(ReportFileTest, AValidationFileDoesNotLeakIntoANewBenchmarkFile) {
  std::vector<std::string> lines;  // one list for both runs, as the window owns it
  AppendBlockToReportFile(ValidationFile, "V1", "V2", PaneWith({"a\t0\tPassed"}), lines);
  AppendBlockToReportFile(BenchmarkFile, "B1", "B2", PaneWith({"a\t0\t120"}), lines);
  EXPECT_EQ(ReadBytes(BenchmarkFile), "B1\r\nB2\r\na\t0\t120\r\n\r\n");
  EXPECT_EQ(ReadBytes(ValidationFile), "V1\r\nV2\r\na\t0\tPassed\r\n\r\n");
}

TEST_F(ReportFileTest, HeaderLinesAreMadeAfterTheOldLinesAreRead) {
  WriteBytes(BenchmarkFile, "old\r\n");
  std::vector<std::string> lines;
  AppendBlockToReportFile(
      BenchmarkFile,
      [&] {
        EXPECT_EQ(lines, std::vector<std::string>{"old"});
        return std::vector<std::string>{"H1", "H2"};
      },
      PaneWith({}), lines);
  EXPECT_EQ(ReadBytes(BenchmarkFile), "old\r\nH1\r\nH2\r\n\r\n");
}

TEST_F(ReportFileTest, EightBitBytesAndForeignLineEndsSurviveAnAppend) {
  // Latin-1 bytes pass as they are; LF and lone CR line ends are read as line
  // ends and stay as they are, a missing last line end is added: the old
  // bytes are never rewritten, the block follows them with CR LF.
  const std::string old("caf\xE9\nna\xEFve\rlast\xFF");
  WriteBytes(BenchmarkFile, old);
  std::vector<std::string> lines;
  AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({"\xB5s\t0\t1"}), lines);
  EXPECT_EQ(ReadBytes(BenchmarkFile), old + "\r\nH1\r\nH2\r\n\xB5s\t0\t1\r\n\r\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"caf\xE9", "na\xEFve", "last\xFF", "H1", "H2", "\xB5s\t0\t1", ""}));
}

// The joint depends on the last byte alone. After LF, or in an empty file, nothing is added; after
// a lone CR just the LF is, so "a\r" becomes "a\r\n" and no blank line appears; after any other
// byte a full CR LF is.
TEST_F(ReportFileTest, TheBlockFollowsWhateverLineEndTheOldBytesHave) {
  struct Case {
    const char* old;
    const char* joint;  // what comes between the old bytes and the block
  } cases[] = {{"", ""}, {"a\r\n", ""}, {"a\n", ""}, {"a\r", "\n"}, {"a", "\r\n"}, {"a\n\n", ""}};
  for (const Case& c : cases) {
    WriteBytes(BenchmarkFile, c.old);
    std::vector<std::string> lines;
    AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({}), lines);
    EXPECT_EQ(ReadBytes(BenchmarkFile), std::string(c.old) + c.joint + "H1\r\nH2\r\n\r\n")
        << ::testing::PrintToString(std::string(c.old));
  }
}

// The old bytes are kept in place when they are all CR LF lines; a last line
// without its end, or with only the CR of it, is completed, not doubled.
TEST_F(ReportFileTest, AnOldLastLineGetsItsMissingLineEndBeforeTheNewLines) {
  const struct {
    std::string old, expected;
  } cases[] = {
      {"a\r\nold", "a\r\nold\r\nnew\r\n"},
      {"a\r\nold\r", "a\r\nold\r\nnew\r\n"},
      {"a\r\nold\r\n", "a\r\nold\r\nnew\r\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(BenchmarkFile, c.old);
    std::vector<std::string> lines;
    // AppendTextLines passes the list with the old lines already in it, and the callback adds to
    // its end. Just the added lines reach the file, while the caller keeps old and new together.
    AppendTextLines(BenchmarkFile, lines, [](std::vector<std::string>& l) { l.push_back("new"); });
    EXPECT_EQ(ReadBytes(BenchmarkFile), c.expected) << ::testing::PrintToString(c.old);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "old", "new"})) << ::testing::PrintToString(c.old);
  }
}

// An append that waits for the lock while another program replaces the file
// (a save renames a new file over it) writes into the file that has the name
// when it gets the lock, not into the replaced one, which nobody sees again.
// Whether the append is already waiting when the file is replaced is up to
// the scheduler; either way its lines must land in the new file.
TEST_F(ReportFileTest, AnAppendWaitingForTheLockWritesIntoTheFileThatThenHasTheName) {
  WriteBytes(BenchmarkFile, "old\r\n");
  // flock belongs to the open file description, not to the process. The append opens the file for
  // itself, so it conflicts with this lock although both run in one process.
  const int holder = open(BenchmarkFile, O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::string failure;
  // An exception that left the thread function would end the whole test program, so its text is
  // kept and compared after the join.
  std::thread appender([&] {
    try {
      std::vector<std::string> lines;
      AppendTextLines(BenchmarkFile, lines, [](std::vector<std::string>& l) { l.push_back("new"); });
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  WriteBytes("replacement.txt", "other\r\n");
  // The rename gives the name to another inode while holder still refers to the old one. An append
  // that had opened the old file must notice this once it has the lock and open the name again, or
  // "new" would go into a file without a name.
  ASSERT_EQ(rename("replacement.txt", BenchmarkFile), 0);
  flock(holder, LOCK_UN);
  close(holder);
  appender.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadBytes(BenchmarkFile), "other\r\nnew\r\n");
}

// CR LF counts as one end, but LF CR as two: "a\n\rb" gives "a", "" and "b". A final line end
// opens no further line, an unfinished last line still counts, and a NUL byte is ordinary text,
// which is why that case passes an explicit length of 5.
TEST(TextLines, SplitAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << ::testing::PrintToString(c.text);
  // Joining ends every line with CR LF, the last one included, and no lines give no bytes. Joining
  // split text therefore normalises foreign line ends and does not always return the original
  // bytes.
  EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinTextLines({}), "");
}

TEST_F(ReportFileTest, AnUnreadableFileRaisesNamingItAndStaysAsItWas) {
  // A folder where the file should be: it exists, but reading it fails.
  std::filesystem::create_directory(BenchmarkFile);
  std::vector<std::string> lines;
  try {
    AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({"a\t0\t1"}), lines);
    FAIL() << "no file error";
  } catch (const EFileError& e) {
    // Opening a directory for writing gives EISDIR. The message carries its text and Code() the
    // number, so callers need not parse the message.
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + Full(BenchmarkFile) + "\". " + strerror(EISDIR));
    EXPECT_EQ(e.Code(), EISDIR);
  }
  EXPECT_TRUE(std::filesystem::is_directory(BenchmarkFile));
  EXPECT_EQ(Entries(), std::vector<std::string>{BenchmarkFile});
}

TEST_F(ReportFileTest, AFullDiskLeavesTheOldFileByteForByte) {
  const std::string old = "H1\r\nH2\r\na\t0\t1\r\n\r\n";
  WriteBytes(BenchmarkFile, old);
  std::vector<std::string> pane;
  // Each line takes at least 34 bytes with its line end, so the 200 lines come to over 6,800
  // bytes, far beyond the 100 bytes of room that the limit below leaves.
  for (int i = 0; i < 200; ++i) pane.push_back("CharPos_Some_Long_Name_" + std::to_string(i) + "\t0\t12345");

  // A file-size limit just above the old size makes the write of the new
  // content fail part-way, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, previous{};
  // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, write fails with EFBIG instead, and the code under test can report it.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  // The old content is 17 bytes long, so the limit is 117. Only the soft limit is lowered; an
  // unprivileged process could not raise a lowered hard limit again.
  small.rlim_cur = old.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  std::vector<std::string> lines;
  try {
    AppendBlockToReportFile(BenchmarkFile, "H3", "H4", PaneWith(pane), lines);
  } catch (const EFileError& e) {
    message = e.what();
  }
  // The limit covers every file the process writes, so it is lifted before the expectations, whose
  // output may itself go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(message, "Cannot write file \"" + Full(BenchmarkFile) + "\". " + strerror(EFBIG));
  EXPECT_EQ(ReadBytes(BenchmarkFile), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{BenchmarkFile}) << "temporary file left behind";
}

// Runs `body` in a child process under an unprivileged user, so that file
// permissions hold even when the tests run as root; returns what the child
// wrote to its pipe.
std::string RunAsNobody(const std::function<std::string()>& body) {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return "no user nobody";
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string result;
    // The group is changed first, because after setuid the process no longer has the right to
    // change it. When the tests do not run as root, the body simply runs under the current user.
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
      result = "setuid failed";
    else
      result = body();
    if (write(fds[1], result.data(), result.size()) < 0) _exit(2);
    // _exit skips the exit handlers and stdio buffers copied from the parent; a normal exit could
    // print buffered test output twice or run the parent's clean-up in the child.
    _exit(0);
  }
  // The parent must close its own write end, or read would never report the end of the data.
  // Reading to the end before waitpid also keeps a child with more output than the pipe holds from
  // blocking for good.
  close(fds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

TEST_F(ReportFileTest, AReadOnlyFolderRaisesNamingTheFileAndKeepsTheOldOne) {
  const std::string old = "H1\r\nH2\r\na\t0\t1\r\n\r\n";
  WriteBytes(BenchmarkFile, old);
  // Mode 0644 lets the other user read the file, so the failure comes from writing and not already
  // from reading.
  chmod(BenchmarkFile, 0644);
  chmod(folder_.c_str(), 0555);
  const std::string message = RunAsNobody([&] {
    std::vector<std::string> lines;
    try {
      AppendBlockToReportFile(BenchmarkFile, "H3", "H4", PaneWith({"b\t0\t2"}), lines);
      return std::string("no file error");
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
  });
  // The permissions come back before the checks, since an unprivileged owner could not remove
  // entries from a folder with mode 0555.
  chmod(folder_.c_str(), 0755);
  // The file is there: it is "write" that fails, not "create".
  EXPECT_EQ(message, "Cannot write file \"" + Full(BenchmarkFile) + "\". " + strerror(EACCES));
  EXPECT_EQ(ReadBytes(BenchmarkFile), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{BenchmarkFile});
}

TEST_F(ReportFileTest, AFileWithoutReadPermissionRaisesNamingIt) {
  const std::string old = "H1\r\n";
  WriteBytes(BenchmarkFile, old);
  chmod(BenchmarkFile, 0200);
  // The folder is opened to everyone so that the file's own mode, 0200, is the one obstacle. The
  // expected message says "open" here, against "write" in the read-only folder test.
  chmod(folder_.c_str(), 0777);
  const std::string message = RunAsNobody([&] {
    std::vector<std::string> lines;
    try {
      AppendBlockToReportFile(BenchmarkFile, "H3", "H4", PaneWith({}), lines);
      return std::string("no file error");
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
  });
  chmod(folder_.c_str(), 0755);
  chmod(BenchmarkFile, 0644);
  EXPECT_EQ(message, "Cannot open file \"" + Full(BenchmarkFile) + "\". " + strerror(EACCES));
  EXPECT_EQ(ReadBytes(BenchmarkFile), old);
}

TEST_F(ReportFileTest, ReplacingKeepsPermissionsAndFollowsALink) {
  WriteBytes("real.txt", "old\r\n");
  chmod("real.txt", 0640);
  std::filesystem::create_symlink("real.txt", BenchmarkFile);
  std::vector<std::string> lines;
  AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({}), lines);
  // Renaming a new file over the link's own name would leave a regular file there and real.txt
  // unchanged. Both this check and the next are needed to tell that the append went through the
  // link.
  EXPECT_TRUE(std::filesystem::is_symlink(BenchmarkFile));
  EXPECT_EQ(ReadBytes("real.txt"), "old\r\nH1\r\nH2\r\n\r\n");
  struct stat info;
  ASSERT_EQ(stat("real.txt", &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
  // bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ReportFileTest, SaveWritesThePaneLinesWithoutHeadersReplacingTheFile) {
  WriteBytes("saved.txt", "something much longer that was there before\r\n\r\n\r\n");
  SaveReportLines(PaneWith({"a\t0\t1", "b\tPassed"}), "saved.txt");
  EXPECT_EQ(ReadBytes("saved.txt"), "a\t0\t1\r\nb\tPassed\r\n");
  // An empty pane gives a file of zero bytes, not one blank line, and the earlier content is gone:
  // a save replaces where an append adds.
  SaveReportLines(PaneWith({}), "saved.txt");
  EXPECT_EQ(ReadBytes("saved.txt"), "");
  // No extension is added to the name given.
  SaveReportLines(PaneWith({"x"}), "plain");
  EXPECT_EQ(ReadBytes("plain"), "x\r\n");
}

TEST_F(ReportFileTest, SaveIntoAMissingFolderRaisesNamingTheFile) {
  try {
    SaveReportLines(PaneWith({"x"}), "missing/saved.txt");
    FAIL() << "no file error";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + Full("missing/saved.txt") + "\". " + strerror(ENOENT));
  }
}

}  // namespace

namespace {

// A report file past 2 GiB (sparse, so it costs no disk): appended to like
// any other, its old lines not held in memory, and deleted by -C's rule.
TEST_F(ReportFileTest, AFileOfMoreThanTwoGiBTakesAnAppend) {
  // One is widened to off_t before the shift, since 1 << 31 does not fit a 32-bit int. The file is
  // a hole of 2,147,483,648 bytes followed by "ok\n", so its end lies beyond what a signed 32-bit
  // offset can reach.
  const off_t size = (off_t{1} << 31) + 3;
  {
    const int fd = open(BenchmarkFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size - 3), 0) << strerror(errno);
    ASSERT_EQ(pwrite(fd, "ok\n", 3, size - 3), 3);
    close(fd);
  }
  std::vector<std::string> lines{"left over"};
  AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({"a\t0\t1"}), lines);
  // Unlike after an append to a small file, the list holds the new block alone; the old lines are
  // left out and the stale entry is gone.
  EXPECT_EQ(lines, (std::vector<std::string>{"H1", "H2", "a\t0\t1", ""}));
  const std::string block = "H1\r\nH2\r\na\t0\t1\r\n\r\n";
  struct stat info;
  ASSERT_EQ(stat(BenchmarkFile, &info), 0);
  EXPECT_EQ(info.st_size, size + static_cast<off_t>(block.size()));
  // Just the last 20 bytes are read: the 3 of "ok\n" and the 17 of the block. They show that the
  // block starts directly after the old LF, without reading the whole file.
  std::string tail(3 + block.size(), '\0');
  const int fd = open(BenchmarkFile, O_RDONLY);
  ASSERT_EQ(pread(fd, tail.data(), tail.size(), size - 3), static_cast<ssize_t>(tail.size()));
  close(fd);
  EXPECT_EQ(tail, "ok\n" + block);
  EXPECT_EQ(DeleteFileOnly(BenchmarkFile), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// Another program holding the file's lock: the append waits, says so after
// 2 s naming the file, and writes its block once the lock is free.
TEST_F(ReportFileTest, AnotherProgramsLockIsWaitedForAndSaidSo) {
  WriteBytes(BenchmarkFile, "old\r\n");
  const int holder = open(BenchmarkFile, O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // The notice can arrive on the appending thread while this one polls the list, so both sides
  // take the mutex.
  std::mutex mutex;
  std::vector<std::string> notices;
  SetFileNotice([&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back(text);
  });
  // The clock starts before the thread does, so the measured time is never shorter than the
  // append's own wait. Polling every 20 ms can only lengthen it, which suits the lower bound of
  // two seconds; 120 seconds merely stops a test whose notice never comes.
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread append([&] {
    std::vector<std::string> lines;
    AppendBlockToReportFile(BenchmarkFile, "H1", "H2", PaneWith({}), lines);
    done = true;
  });
  const auto noticed = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !notices.empty();
  };
  while (!noticed() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(2)) << "said before the two seconds were up";
  EXPECT_FALSE(done) << "written while another program held the lock";
  EXPECT_EQ(ReadBytes(BenchmarkFile), "old\r\n");
  // Closing the only descriptor of this open file releases its lock, and the waiting append can go
  // on.
  close(holder);
  append.join();
  // The callback refers to local variables, so it is removed before they go out of scope, and only
  // after the join, when the append can no longer call it. From here on the notices are read
  // without the mutex.
  SetFileNotice(nullptr);
  EXPECT_EQ(ReadBytes(BenchmarkFile), "old\r\nH1\r\nH2\r\n\r\n");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "waiting for " + Full(BenchmarkFile) +
                            ": another program (another run of charpos?) has locked it while it writes it; "
                            "this run writes it as soon as that one is done.");
  EXPECT_EQ(notices[1], Full(BenchmarkFile) + " is free again; writing it.");
}

}  // namespace
