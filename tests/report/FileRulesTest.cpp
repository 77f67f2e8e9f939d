// What every write of a file holds while it is under way: a signal that ends
// the program from outside waits until the file is in place, and the
// file-size limit gives an error instead of ending the program.
#include "report/FileRules.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/FaultGuard.h"
#include "tests/report/TempFolder.h"

namespace {

// With and without the fault handlers' watchdog thread running beside the
// writing one: a signal sent to the process must not be taken by it instead.
class FileWriteScopeTest : public TempFolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileWriteScopeTest, EndingSignalsWaitAndTheFileSizeLimitIsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (GetParam()) InstallFaultHandlers();
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const struct rlimit limit {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    const int fd = open("file", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string said;
    {
      FileWriteScope scope;
      kill(getpid(), SIGTERM);
      const std::string text(1000, 'x');
      size_t done = 0;
      for (;;) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put <= 0) {
          said = put < 0 ? std::strerror(errno) : "nothing written";
          break;
        }
        done += static_cast<size_t>(put);
      }
      said += " after " + std::to_string(done) + " bytes\n";
      if (write(fds[1], said.data(), said.size()) < 0) _exit(2);
    }
    // The held SIGTERM ends the program here, once the scope is left.
    if (write(fds[1], "went on\n", 8) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(said, std::string(strerror(EFBIG)) + " after 100 bytes\n");
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Threads, FileWriteScopeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithTheWatchdog" : "Alone");
                         });

// A report file already at the file-size limit can take no block: said
// before the run. Below the limit the check cannot know the block's size and
// lets the run go (the append then refuses it as a whole).
class FileCheckTest : public TempFolderTest {};

TEST_F(FileCheckTest, TheCheckOfAReportFileSeesAFileAtTheSizeLimit) {
  WriteBytes("full.txt", std::string(1000, 'x'));
  WriteBytes("room.txt", std::string(999, 'x'));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const struct rlimit limit {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    std::string said;
    for (const char* name : {"full.txt", "room.txt"}) {
      const std::optional<FileRefusal> refusal = CheckAppendable(name);
      said += (refusal ? RefusalText(*refusal) : std::string("none")) + "\n";
    }
    if (write(fds[1], said.data(), said.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(said, "cannot write " + (std::filesystem::current_path() / "full.txt").string() + ": File too large\nnone\n");
}

TEST(FileRules, FullPathsAndTheTextsOfARefusal) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(FullPath("/abs/x.txt"), "/abs/x.txt");
  EXPECT_EQ(FullPath("x.txt"), here + "/x.txt");
  EXPECT_EQ(FullPath("./sub/x.txt"), here + "/sub/x.txt");
  EXPECT_EQ(FullPath("."), here);
  const FileRefusal refusal = Refusal("write", "x.txt", EACCES);
  EXPECT_EQ(FileErrorText(refusal), "Cannot write file \"" + here + "/x.txt\". Permission denied");
  EXPECT_EQ(RefusalText(refusal), "cannot write " + here + "/x.txt: Permission denied");
}

}  // namespace
