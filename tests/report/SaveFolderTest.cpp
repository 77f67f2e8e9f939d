// Which folder Save proposes: the program's folder only where the user may
// write and it is not where the system keeps its programs, else the working
// folder, else home.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "report/SaveFolder.h"

namespace {

// Writable is the whole list of folders the write check says yes to; a folder absent from it
// counts as closed. Places is filled by position: program folder, working folder, home, then the
// list of system program folders.
struct ChoiceCase {
  const char* What;
  SaveFolderPlaces Places;
  std::set<std::string> Writable;
  std::string Expected;
};

// A case shows as what it shows in test lists and failure messages, not as
// its raw bytes (which hold addresses and change from build to build).
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.What; }

class ChoosesSaveFolder : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoosesSaveFolder, FromTheFirstPlaceThatFits) {
  const ChoiceCase& c = GetParam();
  // The write check is handed in as a lambda over the case's set, so the answer does not depend on
  // who runs the test or on what is on the disk.
  EXPECT_EQ(ChooseSaveFolder(c.Places, [&](const std::string& folder) { return c.Writable.count(folder) != 0; }),
            c.Expected)
      << c.What;
}

// /home/ann/bin is listed so that a folder the user may write can still be refused as a program
// folder.
const std::vector<std::string> SystemPrograms{"/usr/bin", "/usr/local/bin", "/home/ann/bin"};

// For root, /usr/bin is writable but also in SystemPrograms, so the choice moves on to /root/work.
// With nothing writable the answer is home, and with no home either it is the working folder /srv.
// Tests are named by index (Case0, Case1) because test names may not hold the blanks and commas of
// What.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoosesSaveFolder,
    ::testing::Values(ChoiceCase{"a build folder of one's own",
                                 {"/home/ann/charpos/build/bin", "/home/ann/work", "/home/ann", SystemPrograms},
                                 {"/home/ann/charpos/build/bin", "/home/ann/work", "/home/ann"},
                                 "/home/ann/charpos/build/bin"},
                      ChoiceCase{"installed, a user in a folder of theirs",
                                 {"/usr/bin", "/home/ann/work", "/home/ann", SystemPrograms},
                                 {"/home/ann/work", "/home/ann"},
                                 "/home/ann/work"},
                      ChoiceCase{"installed, root, who may write /usr/bin",
                                 {"/usr/bin", "/root/work", "/root", SystemPrograms},
                                 {"/usr/bin", "/root/work", "/root"},
                                 "/root/work"},
                      ChoiceCase{"on PATH in one's own bin folder",
                                 {"/home/ann/bin", "/home/ann/work", "/home/ann", SystemPrograms},
                                 {"/home/ann/bin", "/home/ann/work", "/home/ann"},
                                 "/home/ann/work"},
                      ChoiceCase{"a shared program folder, started from a folder one may not write",
                                 {"/opt/charpos", "/", "/home/ann", SystemPrograms},
                                 {"/home/ann"},
                                 "/home/ann"},
                      ChoiceCase{"nothing writable: home all the same",
                                 {"/usr/bin", "/", "/home/ann", SystemPrograms},
                                 {},
                                 "/home/ann"},
                      ChoiceCase{"no home: the working folder", {"/usr/bin", "/srv", "", SystemPrograms}, {}, "/srv"},
                      ChoiceCase{"the program's folder unknown",
                                 {"", "/home/ann/work", "/home/ann", SystemPrograms},
                                 {"/home/ann/work"},
                                 "/home/ann/work"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return "Case" + std::to_string(info.index); });

TEST(CurrentSaveFolderPlaces, NamesTheSystemsProgramFoldersAndThisProcesssFolders) {
  const SaveFolderPlaces places = CurrentSaveFolderPlaces();
  EXPECT_EQ(places.Working, std::filesystem::current_path().string());
  // On Linux /proc/self/exe links to the running program; canonical resolves it, so the expected
  // folder holds no links.
  EXPECT_EQ(places.Program, std::filesystem::canonical("/proc/self/exe").parent_path().string());
  EXPECT_NE(std::find(places.Programs.begin(), places.Programs.end(), std::filesystem::canonical("/usr/bin").string()),
            places.Programs.end());
}

// The real permission check, as a user who is not root: root may write
// everywhere, so the case drops to nobody in a child process.
TEST(UserMayWriteIn, FollowsThePermissionsOfTheEffectiveUser) {
  // mkdtemp writes the final name over the six X in place, so base may be taken from pattern only
  // after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "charpos-save-folder-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path base = pattern;
  std::filesystem::create_directories(base / "closed");
  std::filesystem::create_directories(base / "open");
  // mkdtemp makes the folder with mode 0700. Without this, nobody could not pass through base and
  // even the open folder would look closed.
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  ASSERT_EQ(chmod((base / "closed").c_str(), 0755), 0);
  // Mode 01777 lets everyone write, with the sticky bit. It is set by chmod because the umask
  // would cut it down at creation.
  ASSERT_EQ(chmod((base / "open").c_str(), 01777), 0);
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const bool root = geteuid() == 0;
  // Each exit code names the step that failed: 10 giving up root, 11 the closed folder taken as
  // writable, 12 the open one refused, 13 the wrong choice.
  auto asSomeoneElse = [&] {
    // The order matters: groups go first and the user last, because after setuid the process may
    // no longer change its groups.
    if (root && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(10);
    // Not root from here on: the folder owned by someone else is closed.
    if (!root) chmod((base / "closed").c_str(), 0555);
    if (UserMayWriteIn((base / "closed").string())) _exit(11);
    if (!UserMayWriteIn((base / "open").string())) _exit(12);
    SaveFolderPlaces places{(base / "closed").string(), (base / "open").string(), "/nonexistent", {}};
    _exit(ChooseSaveFolder(places, UserMayWriteIn) == (base / "open").string() ? 0 : 13);
  };
  // The statement runs in a child process, so the parent keeps its own user for the clean-up.
  EXPECT_EXIT(asSomeoneElse(), ::testing::ExitedWithCode(0), "");
  // The child's chmod acts on the real folder, so the owner's rights are given back before the
  // tree is removed.
  std::filesystem::permissions(base / "closed", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(base);
}

}  // namespace
