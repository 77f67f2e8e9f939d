// Who may append to or save over which file, and what several programs at
// once, a kill or a file-size limit do to a report file. The table cases run
// the report-file helper (tests/report/helper) as a process of its own under
// the user nobody, since these tests run as root, for whom every permission
// holds; the last few, which need root's rights, run in this process.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "report/ReportFiles.h"
#include "report/TextFile.h"
#include "tests/report/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The helper is built beside this test program.
std::string HelperPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "report-file-helper").string(); }

struct Outcome {
  int ExitCode = -1;  // -1 when it did not exit by itself
  int Signal = 0;     // the signal that ended it, if any
  bool TimedOut = false;
  std::string Output;
};

// A helper process running as nobody, its standard output on a pipe.
struct Helper {
  pid_t Pid = -1;
  int Output = -1;
};

Helper StartAsNobody(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  std::vector<std::string> command{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", HelperPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (fileSizeLimit != RLIM_INFINITY) {
      const struct rlimit limit {fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The file-size signal as a fresh shell has it: it ends the program.
    signal(SIGXFSZ, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Waits for the helper to end, at most `seconds`; then it is killed.
Outcome Finish(Helper helper, int seconds = 30) {
  Outcome outcome;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long left = seconds * 1000L - ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000);
    if (left <= 0) {
      outcome.TimedOut = true;
      kill(helper.Pid, SIGKILL);
      break;
    }
    pollfd wait{helper.Output, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t got = read(helper.Output, buffer, sizeof buffer);
    if (got <= 0) break;
    outcome.Output.append(buffer, static_cast<size_t>(got));
  }
  close(helper.Output);
  int status = 0;
  waitpid(helper.Pid, &status, 0);
  if (WIFEXITED(status)) outcome.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.Signal = WTERMSIG(status);
  return outcome;
}

Outcome RunAsNobody(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  return Finish(StartAsNobody(arguments, fileSizeLimit));
}

std::string Describe(const Outcome& o) {
  return "exit " + std::to_string(o.ExitCode) + ", signal " + std::to_string(o.Signal) +
         (o.TimedOut ? ", timed out" : "") + ", output \"" + o.Output + "\"";
}

struct PaneWith : TReportPane {
  explicit PaneWith(std::vector<std::string> lines) : TReportPane("ReportRichEdit", {}) { SetLines(std::move(lines)); }
};

// What the helper appends: block `n` of one run.
std::string Block(const std::string& header, int n) { return header + " " + std::to_string(n) + "\r\nH2\r\na\t0\t1\r\n\r\n"; }
// The arguments of the helper that appends `times` such blocks.
std::vector<std::string> AppendArguments(const std::string& file, int times, const std::string& header) {
  return {"append", file, std::to_string(times), header, "a\t0\t1"};
}

// The old bytes, the end of a last line that has none, and `added`.
std::string AppendedInPlace(const std::string& old, const std::string& added) {
  const bool ended = old.empty() || old.back() == '\n' || old.back() == '\r';
  return old + (ended ? "" : "\r\n") + added;
}

struct FileFacts {
  uid_t Owner;
  gid_t Group;
  mode_t Mode;
  nlink_t Links;
  ino_t Inode;
};

FileFacts FactsOf(const std::string& fileName) {
  struct stat info {};
  stat(fileName.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink, info.st_ino};
}

// A working folder that the user nobody may enter and write.
class NobodyFolderTest : public TempFolderTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the helper as nobody";
    TempFolderTest::SetUp();
    chmod(folder_.c_str(), 0777);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    nobodyUid_ = nobody->pw_uid;
    nobodyGid_ = nobody->pw_gid;
  }
  uid_t nobodyUid_ = 0;
  gid_t nobodyGid_ = 0;
};

enum class Operation { Append, Save };

const char* const Crlf = "old\r\nlines\r\n";
const char* const Lf = "old\nlines";  // other line ends, last line unended
const char* const Refused = "Cannot create file \"sub/report.txt\". Permission denied";

struct AccessCase {
  const char* Title;
  mode_t FolderMode;  // of the folder the file is in
  mode_t FileMode;    // of the file, which root owns
  const char* OldBytes;
  bool SecondLink;  // a second hard link to the file, in another folder
  Operation What;
  const char* Error;  // the message, or none: it works
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.Title; }

class AccessTable : public NobodyFolderTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTable, TheFileItselfDecidesAndKeepsOwnerModeAndLinks) {
  const AccessCase& c = GetParam();
  const std::string file = "sub/report.txt";
  fs::create_directory("sub");
  WriteBytes(file, c.OldBytes);
  chmod(file.c_str(), c.FileMode);
  if (c.SecondLink) {
    ASSERT_EQ(link(file.c_str(), "link.txt"), 0);
  }
  chmod("sub", c.FolderMode);
  const FileFacts before = FactsOf(file);

  const Outcome outcome = RunAsNobody(c.What == Operation::Append ? AppendArguments(file, 1, "H")
                                                                  : std::vector<std::string>{"save", file, "s"});
  chmod("sub", 0755);

  std::string expected = c.OldBytes;
  if (c.Error) {
    EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
    EXPECT_EQ(outcome.Output, c.Error);
  } else {
    EXPECT_EQ(outcome.ExitCode, 0) << Describe(outcome);
    // Nobody cannot give a file of root's to root: the file is written where
    // it is, and old lines keep their line ends.
    expected = c.What == Operation::Append ? AppendedInPlace(c.OldBytes, Block("H", 1)) : "s\r\n";
  }
  EXPECT_EQ(ReadBytes(file), expected);
  const FileFacts after = FactsOf(file);
  EXPECT_EQ(after.Owner, 0u);
  EXPECT_EQ(after.Group, 0u);
  EXPECT_EQ(after.Mode, c.FileMode);
  EXPECT_EQ(after.Inode, before.Inode);
  EXPECT_EQ(after.Links, before.Links);
  if (c.SecondLink) {
    EXPECT_EQ(ReadBytes("link.txt"), expected);
  }
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator("sub")) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"report.txt"}) << "temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Nobody, AccessTable,
    ::testing::Values(
        AccessCase{"ReadOnlyFile", 0777, 0444, Crlf, false, Operation::Append, Refused},
        AccessCase{"ReadOnlyFileWithLfLineEnds", 0777, 0444, Lf, false, Operation::Append, Refused},
        AccessCase{"FileOfAnotherUser", 0777, 0644, Crlf, false, Operation::Append, Refused},
        AccessCase{"WritableFileInLockedFolder", 0755, 0666, Crlf, false, Operation::Append, nullptr},
        AccessCase{"WritableFileWithLfLineEndsInLockedFolder", 0755, 0666, Lf, false, Operation::Append, nullptr},
        AccessCase{"WritableFileOfAnotherUserWithLfLineEnds", 0777, 0666, Lf, false, Operation::Append, nullptr},
        AccessCase{"HardLinkedFile", 0777, 0666, Crlf, true, Operation::Append, nullptr},
        AccessCase{"HardLinkedFileWithLfLineEnds", 0777, 0666, Lf, true, Operation::Append, nullptr},
        AccessCase{"SaveOverReadOnlyFile", 0777, 0444, Crlf, false, Operation::Save, Refused},
        AccessCase{"SaveOverFileOfAnotherUser", 0777, 0644, Crlf, false, Operation::Save, Refused},
        AccessCase{"SaveInLockedFolder", 0755, 0666, Crlf, false, Operation::Save, nullptr},
        AccessCase{"SaveOverHardLinkedFile", 0777, 0666, Crlf, true, Operation::Save, nullptr}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.Title); });

// Something other than a regular file where the file should be: refused at
// once, whoever runs it, and left as it was.
struct KindCase {
  const char* Title;
  const char* Kind;  // "fifo", "folder" or "device"
  Operation What;
  const char* Error;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.Title; }

class KindTable : public NobodyFolderTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTable, IsRefusedAtOnce) {
  const KindCase& c = GetParam();
  const std::string kind = c.Kind;
  if (kind == "fifo") {
    ASSERT_EQ(mkfifo("report.txt", 0666), 0);
  }
  if (kind == "folder") fs::create_directory("report.txt");
  if (kind == "device") fs::create_symlink("/dev/null", "report.txt");

  const Outcome outcome = RunAsNobody(c.What == Operation::Append ? AppendArguments("report.txt", 1, "H")
                                                                  : std::vector<std::string>{"save", "report.txt", "s"});
  EXPECT_FALSE(outcome.TimedOut) << "the helper blocked";
  EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
  EXPECT_EQ(outcome.Output, c.Error);
  struct stat info;
  ASSERT_EQ(lstat("report.txt", &info), 0);
  if (kind == "fifo") {
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
  if (kind == "folder") {
    EXPECT_TRUE(fs::is_empty("report.txt"));
  }
  if (kind == "device") {
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
}

const char* const NotRegularOnAppend = "Cannot read file \"report.txt\". Not a regular file";
const char* const NotRegularOnSave = "Cannot create file \"report.txt\". Not a regular file";

INSTANTIATE_TEST_SUITE_P(
    Nobody, KindTable,
    ::testing::Values(KindCase{"AppendToFifo", "fifo", Operation::Append, NotRegularOnAppend},
                      KindCase{"SaveToFifo", "fifo", Operation::Save, NotRegularOnSave},
                      KindCase{"AppendToDevice", "device", Operation::Append, NotRegularOnAppend},
                      KindCase{"SaveToDevice", "device", Operation::Save, NotRegularOnSave},
                      KindCase{"AppendToFolder", "folder", Operation::Append,
                               "Cannot read file \"report.txt\". Is a directory"},
                      KindCase{"SaveToFolder", "folder", Operation::Save,
                               "Cannot create file \"report.txt\". Is a directory"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.Title); });

// Counts the blocks of each header in a file of blocks; "" collects lines
// that belong to no whole block.
std::map<std::string, int> CountBlocks(const std::string& bytes) {
  std::map<std::string, int> count;
  const std::vector<std::string> lines = SplitTextLines(bytes);
  size_t i = 0;
  while (i < lines.size()) {
    if (i + 3 < lines.size() && lines[i + 1] == "H2" && lines[i + 2] == "a\t0\t1" && lines[i + 3].empty()) {
      ++count[lines[i]];
      i += 4;
    } else {
      ++count[""];
      ++i;
    }
  }
  return count;
}

struct ConcurrentCase {
  const char* Title;
  const char* OldBytes;
  bool OwnedByNobody;  // lets the first append give LF lines CR LF by a rename
};

void PrintTo(const ConcurrentCase& c, std::ostream* os) { *os << c.Title; }

// What an append keeps of `old`: its lines with CR LF when nobody may
// replace the file by a rename, else its bytes with the last line ended.
std::string KeptOfOld(const std::string& old, bool ownedByNobody) {
  return ownedByNobody ? JoinTextLines(SplitTextLines(old)) : AppendedInPlace(old, "");
}

class ConcurrentTable : public NobodyFolderTest, public ::testing::WithParamInterface<ConcurrentCase> {};

TEST_P(ConcurrentTable, TwoProgramsAppendingAtOnceBothGetEveryBlockIn) {
  const ConcurrentCase& c = GetParam();
  WriteBytes("report.txt", c.OldBytes);
  chmod("report.txt", 0666);
  if (c.OwnedByNobody) {
    ASSERT_EQ(chown("report.txt", nobodyUid_, nobodyGid_), 0);
  }
  constexpr int Times = 40;
  const Helper a = StartAsNobody(AppendArguments("report.txt", Times, "A"));
  const Helper b = StartAsNobody(AppendArguments("report.txt", Times, "B"));
  const Outcome first = Finish(a), second = Finish(b);
  EXPECT_EQ(first.ExitCode, 0) << Describe(first);
  EXPECT_EQ(second.ExitCode, 0) << Describe(second);

  const std::string bytes = ReadBytes("report.txt");
  const std::string old = KeptOfOld(c.OldBytes, c.OwnedByNobody);
  ASSERT_EQ(bytes.substr(0, old.size()), old);
  std::map<std::string, int> expected;
  for (int n = 1; n <= Times; ++n) expected["A " + std::to_string(n)] = expected["B " + std::to_string(n)] = 1;
  const std::string added = bytes.substr(old.size());
  EXPECT_EQ(CountBlocks(added), expected);
  EXPECT_EQ(JoinTextLines(SplitTextLines(added)), added) << "a new line without CR LF";
  EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
}

INSTANTIATE_TEST_SUITE_P(Nobody, ConcurrentTable,
                         ::testing::Values(ConcurrentCase{"InPlace", Crlf, false},
                                           ConcurrentCase{"LfLinesKeptInPlace", Lf, false},
                                           ConcurrentCase{"LfLinesRewrittenByRename", Lf, true}),
                         [](const ::testing::TestParamInfo<ConcurrentCase>& info) {
                           return std::string(info.param.Title);
                         });

// A large report file: many result lines, with CR LF or with LF line ends.
std::string LargeReport(const char* lineEnd) {
  const std::string line = std::string("CharPos_Some_Long_Candidate_Name_1_a\t0\t12345") + lineEnd;
  std::string text;
  text.reserve(line.size() * 300000);
  for (int i = 0; i < 300000; ++i) text += line;
  return text;
}

struct KillCase {
  const char* Title;
  const char* LineEnd;
  bool OwnedByNobody;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.Title; }

class KillTable : public NobodyFolderTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTable, AKillDuringAnAppendKeepsTheOldLinesAndNoTemporaryFileGrowsInNumber) {
  const KillCase& c = GetParam();
  const std::string old = LargeReport(c.LineEnd);
  const std::string base = KeptOfOld(old, c.OwnedByNobody);
  constexpr int Times = 1000;  // more than can run before the kill
  std::string stream;          // all that the helper would append
  for (int n = 1; n <= Times; ++n) stream += Block("K", n);
  const std::string temporary = "report.txt.charpos-tmp";

  for (int trial = 0; trial < 16; ++trial) {
    WriteBytes("report.txt", old);
    chmod("report.txt", 0666);
    if (c.OwnedByNobody) {
      ASSERT_EQ(chown("report.txt", nobodyUid_, nobodyGid_), 0);
    }
    const Helper helper = StartAsNobody(AppendArguments("report.txt", Times, "K"));
    // Kills spread over the reading, the rewriting and the appending.
    const timespec pause{0, trial * 35 * 1000000L};
    nanosleep(&pause, nullptr);
    kill(helper.Pid, SIGKILL);
    const Outcome outcome = Finish(helper);
    EXPECT_EQ(outcome.Signal, SIGKILL) << Describe(outcome);

    const std::string bytes = ReadBytes("report.txt");
    if (bytes != old) {
      ASSERT_GE(bytes.size(), base.size()) << "trial " << trial;
      ASSERT_TRUE(bytes.compare(0, base.size(), base) == 0) << "old lines changed in trial " << trial;
      const std::string added = bytes.substr(base.size());
      EXPECT_EQ(stream.compare(0, added.size(), added), 0) << "trial " << trial << " added \"" << added << "\"";
    }
    // At most the one temporary file of the report file.
    std::vector<std::string> entries = Entries();
    std::erase(entries, temporary);
    EXPECT_EQ(entries, std::vector<std::string>{"report.txt"}) << "trial " << trial;
  }

  // The next append removes what a killed one left behind.
  const Outcome outcome = RunAsNobody(AppendArguments("report.txt", 1, "L"));
  EXPECT_EQ(outcome.ExitCode, 0) << Describe(outcome);
  EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
  const std::string bytes = ReadBytes("report.txt");
  ASSERT_TRUE(bytes.compare(0, base.size(), base) == 0);
  EXPECT_EQ(bytes.substr(bytes.size() - Block("L", 1).size()), Block("L", 1));
}

INSTANTIATE_TEST_SUITE_P(Nobody, KillTable,
                         ::testing::Values(KillCase{"AppendInPlace", "\r\n", false},
                                           KillCase{"LfLinesKeptInPlace", "\n", false},
                                           KillCase{"LfLinesRewrittenByRename", "\n", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.Title); });

// A file-size limit just above the old size, with its signal as a shell
// leaves it: the write is refused as a whole and the program goes on.
struct LimitCase {
  const char* Title;
  const char* OldBytes;  // none: no file yet
  bool OwnedByNobody;
  Operation What;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Title; }

class LimitTable : public NobodyFolderTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTable, AFileSizeLimitLeavesTheOldFileAsItWas) {
  const LimitCase& c = GetParam();
  const std::string old = c.OldBytes ? c.OldBytes : "";
  if (c.OldBytes) {
    WriteBytes("report.txt", old);
    chmod("report.txt", 0666);
  }
  if (c.OwnedByNobody) {
    ASSERT_EQ(chown("report.txt", nobodyUid_, nobodyGid_), 0);
  }
  std::vector<std::string> arguments{c.What == Operation::Append ? "append" : "save", "report.txt"};
  if (c.What == Operation::Append) arguments.insert(arguments.end(), {"1", "H"});
  for (int i = 0; i < 300; ++i) arguments.push_back("CharPos_Some_Long_Name_" + std::to_string(i) + "\t0\t12345");

  const Outcome outcome = RunAsNobody(arguments, old.size() + 100);
  EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
  EXPECT_EQ(outcome.Output, std::string("Cannot write file \"report.txt\". ") + strerror(EFBIG));
  if (c.OldBytes) {
    EXPECT_EQ(ReadBytes("report.txt"), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
  } else {
    EXPECT_EQ(Entries(), std::vector<std::string>{}) << "a new file stayed behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Nobody, LimitTable,
                         ::testing::Values(LimitCase{"AppendInPlace", Crlf, false, Operation::Append},
                                           LimitCase{"LfLinesKeptInPlace", Lf, false, Operation::Append},
                                           LimitCase{"LfLinesRewrittenByRename", Lf, true, Operation::Append},
                                           LimitCase{"NewFile", nullptr, false, Operation::Append},
                                           LimitCase{"SaveInPlace", Crlf, false, Operation::Save},
                                           LimitCase{"SaveToNewFile", nullptr, false, Operation::Save},
                                           LimitCase{"SaveByRename", Crlf, true, Operation::Save}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.Title); });

// Run by root: a file that root may give back its owner and group is
// rewritten with CR LF through a rename, and keeps owner, group and mode.
TEST_F(NobodyFolderTest, ARewriteByRenameKeepsOwnerGroupAndMode) {
  WriteBytes("report.txt", "caf\xE9\nlast");
  ASSERT_EQ(chown("report.txt", nobodyUid_, nobodyGid_), 0);
  chmod("report.txt", 0640);
  std::vector<std::string> lines;
  AppendBlockToReportFile("report.txt", "H 1", "H2", PaneWith({"a\t0\t1"}), lines);
  EXPECT_EQ(ReadBytes("report.txt"), "caf\xE9\r\nlast\r\n" + Block("H", 1));
  const FileFacts facts = FactsOf("report.txt");
  EXPECT_EQ(facts.Owner, nobodyUid_);
  EXPECT_EQ(facts.Group, nobodyGid_);
  EXPECT_EQ(facts.Mode, 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
}

// What a killed run left: removed by the next append or save, whether or not
// that one needs a temporary file of its own.
TEST_F(NobodyFolderTest, ATemporaryFileOfAKilledRunGoesWithTheNextWrite) {
  for (const bool save : {false, true}) {
    WriteBytes("report.txt", "old\r\n");
    WriteBytes(TemporaryFileName("report.txt"), "half of a new content");
    std::vector<std::string> lines;
    if (save)
      SaveReportLines(PaneWith({"s"}), "report.txt");
    else
      AppendBlockToReportFile("report.txt", "H 1", "H2", PaneWith({"a\t0\t1"}), lines);
    EXPECT_EQ(ReadBytes("report.txt"), save ? "s\r\n" : "old\r\n" + Block("H", 1));
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"}) << (save ? "save" : "append");
  }
  EXPECT_EQ(TemporaryFileName("report.txt"), "report.txt.charpos-tmp");
}

// What -C does with each kind of entry that carries a report file's name.
TEST_F(NobodyFolderTest, OnlyFilesAndLinksAreDeleted) {
  struct Case {
    const char* Kind;
    const char* Kept;  // what the result calls it, or none: deleted
  } cases[] = {{"file", nullptr}, {"link", nullptr}, {"dangling link", nullptr}, {"missing", nullptr},
               {"folder", "a folder"}, {"fifo", "a named pipe"}, {"device", "a device"}};
  WriteBytes("target.txt", "kept\r\n");
  for (const Case& c : cases) {
    const std::string kind = c.Kind;
    const std::string name = "CharPos_5.2.0_Validation_T.txt";
    if (kind == "file") WriteBytes(name, "old\r\n");
    if (kind == "link") fs::create_symlink("target.txt", name);
    if (kind == "dangling link") fs::create_symlink("nothing.txt", name);
    if (kind == "folder") fs::create_directory(name);
    if (kind == "fifo") mkfifo(name.c_str(), 0644);
    if (kind == "device") mknod(name.c_str(), S_IFCHR | 0644, makedev(1, 3));
    EXPECT_EQ(DeleteFileOnly(name), c.Kept ? c.Kept : "") << kind;
    struct stat info;
    EXPECT_EQ(lstat(name.c_str(), &info) == 0, c.Kept != nullptr) << kind;
    std::error_code ec;
    fs::remove(name, ec);
  }
  EXPECT_EQ(ReadBytes("target.txt"), "kept\r\n") << "a link's target was touched";
}

}  // namespace
