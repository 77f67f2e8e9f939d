// Who may append to or save over which file, and what several programs at
// once, a kill, a file-size limit, links, an ACL, an append-only flag or a
// file of 2 GiB do to a report file. The table cases run the report-file
// helper (tests/report/helper) as a process of its own under the user nobody
// where ownership matters, since these tests run as root, for whom every
// permission holds; the cases that need root's rights run as root.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

enum class User { Nobody, Root };

Helper StartAs(User user, const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  std::vector<std::string> command{HelperPath()};
  if (user == User::Nobody) command.insert(command.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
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

Helper StartAsNobody(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  return StartAs(User::Nobody, arguments, fileSizeLimit);
}

Outcome RunAs(User user, const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  return Finish(StartAs(user, arguments, fileSizeLimit));
}

Outcome RunAsNobody(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
  return RunAs(User::Nobody, arguments, fileSizeLimit);
}

// How the messages name a file in the working folder: by its full path.
std::string Full(const std::string& name) { return (fs::current_path() / name).string(); }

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
// The file is there, so it is writing it that is refused.
std::string Refused() { return "Cannot write file \"" + Full("sub/report.txt") + "\". Permission denied"; }

struct AccessCase {
  const char* Title;
  mode_t FolderMode;  // of the folder the file is in
  mode_t FileMode;    // of the file
  bool OwnedByNobody;  // the file is the writer's own; else root's
  const char* OldBytes;
  bool SecondLink;  // a second hard link to the file, in another folder
  Operation What;
  bool Works;  // else refused with Refused()
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.Title; }

class AccessTable : public NobodyFolderTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTable, TheFileItselfDecidesAndKeepsOwnerModeAndLinks) {
  const AccessCase& c = GetParam();
  const std::string file = "sub/report.txt";
  fs::create_directory("sub");
  WriteBytes(file, c.OldBytes);
  chmod(file.c_str(), c.FileMode);
  if (c.OwnedByNobody) {
    ASSERT_EQ(chown(file.c_str(), nobodyUid_, nobodyGid_), 0);
  }
  if (c.SecondLink) {
    ASSERT_EQ(link(file.c_str(), "link.txt"), 0);
  }
  chmod("sub", c.FolderMode);
  const FileFacts before = FactsOf(file);

  const Outcome outcome = RunAsNobody(c.What == Operation::Append ? AppendArguments(file, 1, "H")
                                                                  : std::vector<std::string>{"save", file, "s"});
  chmod("sub", 0755);

  std::string expected = c.OldBytes;
  if (!c.Works) {
    EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
    EXPECT_EQ(outcome.Output, Refused());
  } else {
    EXPECT_EQ(outcome.ExitCode, 0) << Describe(outcome);
    // The old bytes stay as they are, whatever their line ends, and whoever
    // owns the file.
    expected = c.What == Operation::Append ? AppendedInPlace(c.OldBytes, Block("H", 1)) : "s\r\n";
  }
  EXPECT_EQ(ReadBytes(file), expected);
  const FileFacts after = FactsOf(file);
  EXPECT_EQ(after.Owner, c.OwnedByNobody ? nobodyUid_ : 0u);
  EXPECT_EQ(after.Group, c.OwnedByNobody ? nobodyGid_ : 0u);
  EXPECT_EQ(after.Mode, c.FileMode);
  EXPECT_EQ(after.Inode, before.Inode);
  EXPECT_EQ(after.Links, before.Links);
  if (c.SecondLink) {
    EXPECT_EQ(ReadBytes("link.txt"), expected) << "the second name lost the link";
  }
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator("sub")) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"report.txt"}) << "temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Nobody, AccessTable,
    ::testing::Values(
        AccessCase{"ReadOnlyFile", 0777, 0444, false, Crlf, false, Operation::Append, false},
        AccessCase{"ReadOnlyFileWithLfLineEnds", 0777, 0444, false, Lf, false, Operation::Append, false},
        AccessCase{"FileOfAnotherUser", 0777, 0644, false, Crlf, false, Operation::Append, false},
        AccessCase{"WritableFileInLockedFolder", 0755, 0666, false, Crlf, false, Operation::Append, true},
        AccessCase{"WritableFileWithLfLineEndsInLockedFolder", 0755, 0666, false, Lf, false, Operation::Append, true},
        AccessCase{"WritableFileOfAnotherUserWithLfLineEnds", 0777, 0666, false, Lf, false, Operation::Append, true},
        AccessCase{"OwnFileWithLfLineEnds", 0777, 0644, true, Lf, false, Operation::Append, true},
        AccessCase{"HardLinkedFile", 0777, 0666, false, Crlf, true, Operation::Append, true},
        AccessCase{"HardLinkedFileWithLfLineEnds", 0777, 0666, false, Lf, true, Operation::Append, true},
        AccessCase{"OwnHardLinkedFile", 0777, 0644, true, Crlf, true, Operation::Append, true},
        AccessCase{"OwnHardLinkedFileWithLfLineEnds", 0777, 0644, true, Lf, true, Operation::Append, true},
        AccessCase{"SaveOverReadOnlyFile", 0777, 0444, false, Crlf, false, Operation::Save, false},
        AccessCase{"SaveOverFileOfAnotherUser", 0777, 0644, false, Crlf, false, Operation::Save, false},
        AccessCase{"SaveInLockedFolder", 0755, 0666, false, Crlf, false, Operation::Save, true},
        AccessCase{"SaveOverHardLinkedFile", 0777, 0666, false, Crlf, true, Operation::Save, true},
        AccessCase{"SaveOverOwnHardLinkedFile", 0777, 0644, true, Lf, true, Operation::Save, true}),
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
  EXPECT_EQ(outcome.Output, "Cannot write file \"" + Full("report.txt") + "\". " + c.Error);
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

// Whether appended to or saved over: the entry is there, so it is writing it
// that is refused, and the message says what it is.
const char* const PipeRefused = "It is a named pipe, not a regular file";
const char* const DeviceRefused = "It is a device, not a regular file";

INSTANTIATE_TEST_SUITE_P(
    Nobody, KindTable,
    ::testing::Values(KindCase{"AppendToFifo", "fifo", Operation::Append, PipeRefused},
                      KindCase{"SaveToFifo", "fifo", Operation::Save, PipeRefused},
                      KindCase{"AppendToDevice", "device", Operation::Append, DeviceRefused},
                      KindCase{"SaveToDevice", "device", Operation::Save, DeviceRefused},
                      KindCase{"AppendToFolder", "folder", Operation::Append, "Is a directory"},
                      KindCase{"SaveToFolder", "folder", Operation::Save, "Is a directory"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.Title); });

// What a file name stands for -- links of one owner or another, a link to
// nothing, a pipe, a folder, an append-only file, a file with an ACL -- and
// what appending, saving and replacing it whole (as an export is written) do
// with it. The check made before a run must say what the write itself then
// does: the same refusal, or none.
enum class Kind { Append, Save, Replace };

struct Expect {
  const char* Verb;    // none: it works
  const char* Reason;  // "{dir}" stands for the working folder, "{nobody}" for nobody's uid
};
constexpr Expect Works{nullptr, nullptr};

struct FileCase {
  const char* Title;
  void (*Make)(uid_t nobody, gid_t nogroup);  // makes the entries in the working folder
  User Runner;
  const char* Name;      // what the program is given
  const char* Written;   // the file that gets the content when it works
  Expect Append, Save, Replace;
  bool HasAcl = false;   // the written file's ACL must survive an append and a save
  bool AppendOnly = false;
  bool HasUserAttribute = false;  // so must an extended attribute of the user's
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.Title; }

void Put(const char* name, uid_t owner, gid_t group, mode_t mode) {
  std::ofstream(name, std::ios::binary) << "old\r\n";
  chown(name, owner, group);
  chmod(name, mode);
}

void LinkOf(const char* target, const char* name, uid_t owner, gid_t group) {
  fs::create_symlink(target, name);
  lchown(name, owner, group);
}

// Runs a command of the system's; true when it exited with 0.
bool System(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Every entry below the working folder with its kind and, for files, content.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_normal().string();
    struct stat info;
    lstat(name.c_str(), &info);
    if (S_ISLNK(info.st_mode))
      entries[name] = "link to " + fs::read_symlink(name).string();
    else if (S_ISREG(info.st_mode))
      entries[name] = TempFolderTest::ReadBytesOf(name);
    else
      entries[name] = S_ISDIR(info.st_mode) ? "folder" : "other";
  }
  return entries;
}

class FileCaseTable : public NobodyFolderTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void TearDown() override {
    if (GetParam().AppendOnly) System("chattr -a " + (folder_ / GetParam().Written).string());
    NobodyFolderTest::TearDown();
  }
};

TEST_P(FileCaseTable, WritesOnlyWhatTheRulesAllowAndTheCheckSaysSo) {
  const FileCase& c = GetParam();
  if (c.HasAcl && !System("command -v setfacl")) GTEST_SKIP() << "setfacl is not installed (package acl)";
  for (const Kind kind : {Kind::Append, Kind::Save, Kind::Replace}) {
    const char* what = kind == Kind::Append ? "append" : kind == Kind::Save ? "save" : "replace";
    SCOPED_TRACE(what);
    if (c.AppendOnly) System("chattr -a " + (folder_ / c.Written).string());
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
    c.Make(nobodyUid_, nobodyGid_);
    if (c.HasAcl && !System(std::string("setfacl -m u:nobody:rw ") + c.Written))
      GTEST_SKIP() << "this file system takes no ACL";
    if (c.AppendOnly && !System(std::string("chattr +a ") + c.Written))
      GTEST_SKIP() << "this file system has no append-only flag (chattr +a failed)";
    if (c.HasUserAttribute && setxattr(c.Written, "user.origin", "lab 4", 5, 0) != 0)
      GTEST_SKIP() << "this file system takes no user extended attribute: " << strerror(errno);
    const std::string acl = c.HasAcl ? Output(std::string("getfacl -p --omit-header ") + c.Written) : "";
    const std::map<std::string, std::string> before = Snapshot();

    const Expect& expect = kind == Kind::Append ? c.Append : kind == Kind::Save ? c.Save : c.Replace;
    std::string reason = expect.Reason ? expect.Reason : "";
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", fs::current_path().string()},
                                     {"{nobody}", std::to_string(nobodyUid_)}})
      for (size_t at; (at = reason.find(key)) != std::string::npos;) reason.replace(at, key.size(), value);

    if (kind != Kind::Save) {
      const Outcome check = RunAs(c.Runner, {kind == Kind::Append ? "check-append" : "check-replace", c.Name});
      EXPECT_FALSE(check.TimedOut) << "the check blocked";
      if (expect.Verb) {
        EXPECT_EQ(check.ExitCode, 4) << Describe(check);
        EXPECT_EQ(check.Output, std::string("cannot ") + expect.Verb + " " + Full(c.Name) + ": " + reason);
      } else {
        EXPECT_EQ(check.ExitCode, 0) << Describe(check);
      }
    }
    const Outcome outcome = RunAs(c.Runner, kind == Kind::Append ? AppendArguments(c.Name, 1, "H")
                                            : kind == Kind::Save ? std::vector<std::string>{"save", c.Name, "s"}
                                                                 : std::vector<std::string>{"replace", c.Name, "new"});
    EXPECT_FALSE(outcome.TimedOut) << "the helper blocked";
    std::map<std::string, std::string> expected = before;
    if (expect.Verb) {
      EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
      EXPECT_EQ(outcome.Output, kind == Kind::Replace
                                    ? std::string("cannot ") + expect.Verb + " " + Full(c.Name) + ": " + reason
                                    : std::string("Cannot ") + expect.Verb + " file \"" + Full(c.Name) + "\". " + reason);
    } else {
      EXPECT_EQ(outcome.ExitCode, 0) << Describe(outcome);
      std::string& content = expected[c.Written];
      content = kind == Kind::Append ? AppendedInPlace(content, Block("H", 1)) : kind == Kind::Save ? "s\r\n" : "new";
    }
    EXPECT_EQ(Snapshot(), expected) << "another file was touched, made or left behind";
    if (c.HasAcl && kind != Kind::Replace) {
      EXPECT_EQ(Output(std::string("getfacl -p --omit-header ") + c.Written), acl) << "the ACL was lost";
    }
    if (c.HasUserAttribute && kind != Kind::Replace) {
      char value[16] = {};
      EXPECT_EQ(getxattr(c.Written, "user.origin", value, sizeof value), 5) << "the extended attribute was lost";
      EXPECT_STREQ(value, "lab 4");
    }
    if (c.AppendOnly && kind == Kind::Append) {
      EXPECT_NE(Output(std::string("lsattr ") + c.Written).substr(0, 6).find('a'), std::string::npos)
          << "the append-only flag was lost";
    }
  }
}

const char* const ForeignLink = "It is a symbolic link of another user (uid {nobody}) to a file that is not theirs; it is not followed";
const char* const Dangling = "It is a symbolic link to {dir}/elsewhere/new.txt, which does not exist; it is not followed";

INSTANTIATE_TEST_SUITE_P(
    Files, FileCaseTable,
    ::testing::Values(
        // As root, a link that another user planted, to a file that is not
        // theirs (think /etc/passwd): refused, naming the link.
        FileCase{"ForeignLinkAsRoot",
                 [](uid_t u, gid_t g) {
                   Put("victim.txt", 0, 0, 0644);
                   LinkOf("victim.txt", "report.txt", u, g);
                 },
                 User::Root, "report.txt", "victim.txt", {"write", ForeignLink}, {"write", ForeignLink},
                 {"write", ForeignLink}},
        FileCase{"LinkOfTheTargetsOwnerAsRoot",
                 [](uid_t u, gid_t g) {
                   Put("target.txt", u, g, 0644);
                   LinkOf("target.txt", "report.txt", u, g);
                 },
                 User::Root, "report.txt", "target.txt", Works, Works, Works},
        FileCase{"OwnLinkAsRoot",
                 [](uid_t u, gid_t g) {
                   Put("target.txt", u, g, 0644);
                   LinkOf("target.txt", "report.txt", 0, 0);
                 },
                 User::Root, "report.txt", "target.txt", Works, Works, Works},
        FileCase{"OwnLinkAsNobody",
                 [](uid_t u, gid_t g) {
                   Put("target.txt", u, g, 0644);
                   LinkOf("target.txt", "report.txt", u, g);
                 },
                 User::Nobody, "report.txt", "target.txt", Works, Works, Works},
        // A link to nothing is not followed to make a file where it points.
        FileCase{"DanglingLink",
                 [](uid_t, gid_t) {
                   fs::create_directory("elsewhere");
                   chmod("elsewhere", 0777);
                   LinkOf("elsewhere/new.txt", "report.txt", 0, 0);
                 },
                 User::Root, "report.txt", "elsewhere/new.txt", {"create", Dangling}, {"create", Dangling},
                 {"create", Dangling}},
        FileCase{"NamedPipe", [](uid_t, gid_t) { mkfifo("report.txt", 0666); }, User::Nobody, "report.txt",
                 "report.txt", {"write", "It is a named pipe, not a regular file"},
                 {"write", "It is a named pipe, not a regular file"},
                 {"write", "It is a named pipe, not a regular file"}},
        FileCase{"Folder", [](uid_t, gid_t) { fs::create_directory("report.txt"); }, User::Nobody, "report.txt",
                 "report.txt", {"write", "Is a directory"}, {"write", "Is a directory"}, {"write", "Is a directory"}},
        FileCase{"NewFileInAFolderOfAnotherUser", [](uid_t, gid_t) { fs::create_directory("sub"); }, User::Nobody,
                 "sub/report.txt", "sub/report.txt", {"create", "Permission denied"}, {"create", "Permission denied"},
                 {"create", "Permission denied"}},
        FileCase{"NewFileInAMissingFolder", [](uid_t, gid_t) {}, User::Nobody, "missing/report.txt",
                 "missing/report.txt", {"create", "No such file or directory"},
                 {"create", "No such file or directory"}, {"create", "No such file or directory"}},
        FileCase{"ReadOnlyFile", [](uid_t u, gid_t g) { Put("report.txt", u, g, 0444); }, User::Nobody,
                 "report.txt", "report.txt", {"write", "Permission denied"}, {"write", "Permission denied"},
                 {"write", "Permission denied"}},
        // An append-only file takes an append, and nothing else.
        FileCase{"AppendOnlyFile", [](uid_t, gid_t) { Put("report.txt", 0, 0, 0644); }, User::Root, "report.txt",
                 "report.txt", Works, {"write", "Operation not permitted"}, {"write", "Operation not permitted"},
                 false, true},
        // An ACL that lets nobody write a file of root's: the kernel decides,
        // and the ACL stays.
        FileCase{"AclGrantsAnotherUser", [](uid_t, gid_t) { Put("report.txt", 0, 0, 0600); }, User::Nobody,
                 "report.txt", "report.txt", Works, Works, Works, true},
        // Root could replace nobody's file by a rename with owner and mode,
        // but not with its ACL: saved in place.
        FileCase{"AclKeptAsRoot", [](uid_t u, gid_t g) { Put("report.txt", u, g, 0640); }, User::Root, "report.txt",
                 "report.txt", Works, Works, Works, true},
        FileCase{"UserAttributeKeptAsRoot", [](uid_t u, gid_t g) { Put("report.txt", u, g, 0640); }, User::Root,
                 "report.txt", "report.txt", Works, Works, Works, false, false, true}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.Title); });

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
  bool OwnedByNobody;  // the appending user's own file
};

void PrintTo(const ConcurrentCase& c, std::ostream* os) { *os << c.Title; }

// What an append keeps of `old`: its bytes, the last line ended.
std::string KeptOfOld(const std::string& old) { return AppendedInPlace(old, ""); }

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
  const std::string old = KeptOfOld(c.OldBytes);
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
                                           ConcurrentCase{"LfLinesOfOwnFileKeptInPlace", Lf, true}),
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
  const std::string base = KeptOfOld(old);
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
    // Kills spread over the reading and the appending.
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
                                           KillCase{"LfLinesOfOwnFileKeptInPlace", "\n", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.Title); });

// A file-size limit just above the old size, with its signal as a shell
// leaves it: the write is refused as a whole and the program goes on. The
// new content alone would fit under the limit in the "LargeOld" cases: it is
// old bytes and new ones together that pass it.
struct LimitCase {
  const char* Title;
  const char* OldBytes;  // none: no file yet
  bool LargeOld;         // many more old lines before OldBytes
  bool OwnedByNobody;
  Operation What;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Title; }

class LimitTable : public NobodyFolderTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTable, AFileSizeLimitLeavesTheOldFileAsItWas) {
  const LimitCase& c = GetParam();
  std::string old = c.OldBytes ? c.OldBytes : "";
  if (c.LargeOld)
    for (int i = 0; i < 900; ++i) old.insert(0, "CharPos_Some_Long_Candidate_Name_1_a\t0\t12345\r\n");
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
  const rlim_t limit = old.size() + 100;
  if (c.LargeOld) {
    size_t block = 0;
    for (size_t i = 4; i < arguments.size(); ++i) block += arguments[i].size() + 2;
    ASSERT_LT(block, limit) << "the new block alone must fit under the limit";
  }

  const Outcome outcome = RunAsNobody(arguments, limit);
  EXPECT_EQ(outcome.Signal, 0) << "ended by a signal: " << Describe(outcome);
  EXPECT_EQ(outcome.ExitCode, 3) << Describe(outcome);
  EXPECT_EQ(outcome.Output, std::string("Cannot ") + (c.OldBytes ? "write" : "create") + " file \"" +
                                Full("report.txt") + "\". " + strerror(EFBIG));
  if (c.OldBytes) {
    EXPECT_EQ(ReadBytes("report.txt"), old) << "the old bytes changed or a cut-off block stayed";
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
  } else {
    EXPECT_EQ(Entries(), std::vector<std::string>{}) << "a new file stayed behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Nobody, LimitTable,
                         ::testing::Values(LimitCase{"AppendInPlace", Crlf, false, false, Operation::Append},
                                           LimitCase{"LfLinesKeptInPlace", Lf, false, false, Operation::Append},
                                           LimitCase{"OwnFileWithLfLines", Lf, false, true, Operation::Append},
                                           LimitCase{"OldAndNewTogetherTooLarge", Crlf, true, false, Operation::Append},
                                           LimitCase{"OwnFileOldAndNewTogetherTooLarge", Lf, true, true,
                                                     Operation::Append},
                                           LimitCase{"NewFile", nullptr, false, false, Operation::Append},
                                           LimitCase{"SaveInPlace", Crlf, false, false, Operation::Save},
                                           LimitCase{"SaveToNewFile", nullptr, false, false, Operation::Save},
                                           LimitCase{"SaveByRename", Crlf, false, true, Operation::Save}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.Title); });

// Run by root on a file of another user's: the old bytes stay as they are,
// with owner, group and mode.
TEST_F(NobodyFolderTest, AnAppendKeepsOldBytesOwnerGroupAndMode) {
  WriteBytes("report.txt", "caf\xE9\nlast");
  ASSERT_EQ(chown("report.txt", nobodyUid_, nobodyGid_), 0);
  chmod("report.txt", 0640);
  const FileFacts before = FactsOf("report.txt");
  std::vector<std::string> lines;
  AppendBlockToReportFile("report.txt", "H 1", "H2", PaneWith({"a\t0\t1"}), lines);
  EXPECT_EQ(ReadBytes("report.txt"), "caf\xE9\nlast\r\n" + Block("H", 1));
  const FileFacts facts = FactsOf("report.txt");
  EXPECT_EQ(facts.Owner, nobodyUid_);
  EXPECT_EQ(facts.Group, nobodyGid_);
  EXPECT_EQ(facts.Mode, 0640u);
  EXPECT_EQ(facts.Inode, before.Inode);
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
