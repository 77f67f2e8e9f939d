/*
 * Checks how a kernel release is split into three numbers and how the PRETTY_NAME value is taken
 * out of a distribution's description. The last test compares the record of the running system
 * with what uname and the same release parser give.
 */
#include "platform/OsVersion.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <string>

namespace {

TEST(OsVersion, KernelRelease) {
  // Missing parts count as 0 and a fourth number is ignored. Text that does not start with a
  // number gives three zeros, so "x.1.2" does not yield 1 and 2. A number too large for 32 bits
  // becomes 0xFFFFFFFF, and the parts after it are still read.
  struct {
    const char* Release;
    uint32_t Major, Minor, Patch;
  } cases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
               {"6.8", 6, 8, 0},           {"4.19.0+", 4, 19, 0},
               {"", 0, 0, 0},              {"x.1.2", 0, 0, 0},
               {"3.10.0.957", 3, 10, 0},   {"99999999999.1.2", 0xFFFFFFFFu, 1, 2}};
  for (const auto& c : cases) {
    // No case expects 99, so an output the parser leaves unset shows up.
    uint32_t major = 99, minor = 99, patch = 99;
    ParseKernelRelease(c.Release, major, minor, patch);
    EXPECT_EQ(major, c.Major) << c.Release;
    EXPECT_EQ(minor, c.Minor) << c.Release;
    EXPECT_EQ(patch, c.Patch) << c.Release;
  }
}

TEST(OsVersion, PrettyName) {
  EXPECT_EQ(PrettyNameOf("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(PrettyNameOf("PRETTY_NAME=Plain\n"), "Plain");
  EXPECT_EQ(PrettyNameOf("PRETTY_NAME='Single quoted'\r\n"), "Single quoted");
  EXPECT_EQ(PrettyNameOf("PRETTY_NAME=\"Say \\\"hi\\\"\"\n"), "Say \"hi\"");
  // The key must match from the start of its line, and NAME is no substitute for it.
  EXPECT_EQ(PrettyNameOf("NAME=Only\nXPRETTY_NAME=No\n"), "");
}

// The record of this system: the Linux platform, the kernel's numbers, and a
// distribution name that always ends inside the field.
TEST(OsVersion, ThisSystemsRecord) {
  utsname names;
  ASSERT_EQ(uname(&names), 0);
  uint32_t major, minor, patch;
  ParseKernelRelease(names.release, major, minor, patch);
  const OsVersionRecord r = ReadOsVersion();
  EXPECT_EQ(r.PlatformId, OsPlatformLinux);
  EXPECT_EQ(r.MajorVersion, major);
  EXPECT_EQ(r.MinorVersion, minor);
  EXPECT_EQ(r.BuildNumber, patch);
  EXPECT_NE(std::memchr(r.ServicePackText, '\0', sizeof r.ServicePackText), nullptr);
}

}  // namespace
