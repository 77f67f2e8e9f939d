/*
 * Checks that a version record stored in an ELF section is found and turned into version text,
 * using small ELF images built in memory. BuildElf lays out an image, Record supplies the
 * section's bytes, and the tests pass the result straight to VersionSectionOf or, by way of a
 * TempFile, to ReadFileVersion. Damaged copies are made by overwriting single header fields or
 * cutting the image short. Two failures are kept apart: a section without a valid record gives an
 * empty text, a file without the section gives "No version info". The last test looks up the
 * program's own path without its /proc link.
 */
#include "platform/VersionBlock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProgramPath.h"

namespace {

// Stores the low `bytes` bytes of the value, lowest first, after growing the string with zeros if
// it is too short. Put(h, 16, 0x1234, 4) writes 34 12 00 00 at offset 16.
void Put(std::string& d, size_t at, uint64_t value, int bytes) {
  if (d.size() < at + bytes) d.resize(at + bytes, '\0');
  for (int i = 0; i < bytes; ++i) d[at + i] = static_cast<char>(value >> (8 * i));
}

// A little-endian ELF file with just a section table: the given sections,
// then the section-name table as the last one.
std::string BuildElf(bool is64, const std::vector<std::pair<std::string, std::string>>& sections) {
  // 64 bytes is the whole ELF64 header. The ELF32 header needs only 52, so there the rest is
  // padding and section data starts at 64 in both classes.
  std::string file(64, '\0');
  file.replace(0, 4, "\x7f" "ELF");
  // Byte 4 is the class, 2 for 64-bit and 1 for 32-bit; the 1 in byte 5 means little-endian.
  file[4] = is64 ? 2 : 1;
  file[5] = 1;
  // The table opens with a zero byte so that name offset 0 is the empty name, which the null
  // section uses.
  std::string names(1, '\0');
  std::vector<std::pair<uint32_t, std::pair<uint64_t, uint64_t>>> headers;  // name, offset, size
  // ELF reserves section 0 as a null entry, so the caller's first section gets index 1.
  headers.push_back({0, {0, 0}});
  for (const auto& [name, data] : sections) {
    // Both positions are read before the appends below move them. With ".text" first, its name is
    // at 1 and its data at 64; the next name starts at 1 + 6 = 7.
    headers.push_back({static_cast<uint32_t>(names.size()), {file.size(), data.size()}});
    names += name + '\0';
    file += data;
  }
  // The table holds its own name too, so that name has to be added before the table's size is
  // recorded.
  const uint32_t namesName = static_cast<uint32_t>(names.size());
  names += std::string(".shstrtab") + '\0';
  headers.push_back({namesName, {file.size(), names.size()}});
  file += names;
  // Size of one section header in each class.
  const size_t entry = is64 ? 64 : 40;
  const size_t table = file.size();
  for (const auto& [name, place] : headers) {
    std::string h(entry, '\0');
    Put(h, 0, name, 4);
    if (is64) {
      // File offset and size sit at 24 and 32 in an ELF64 section header, at 16 and 20 in an ELF32
      // one. The fields not written, the type among them, stay zero.
      Put(h, 24, place.first, 8);
      Put(h, 32, place.second, 8);
    } else {
      Put(h, 16, place.first, 4);
      Put(h, 20, place.second, 4);
    }
    file += h;
  }
  if (is64) {
    // Section table offset, entry size, entry count and index of the name table. The count
    // includes the null section and the name table, which comes last and so has index count - 1.
    Put(file, 0x28, table, 8);
    Put(file, 0x3A, entry, 2);
    Put(file, 0x3C, headers.size(), 2);
    Put(file, 0x3E, headers.size() - 1, 2);
  } else {
    Put(file, 0x20, table, 4);
    Put(file, 0x2E, entry, 2);
    Put(file, 0x30, headers.size(), 2);
    Put(file, 0x32, headers.size() - 1, 2);
  }
  return file;
}

// Gives the record's bytes as they lie in memory. `magic` must supply sizeof r.Magic bytes, its
// terminating zero included.
std::string Record(const char* magic, uint32_t major, uint32_t minor, uint32_t release, uint32_t build) {
  VersionRecord r;
  std::memcpy(r.Magic, magic, sizeof r.Magic);
  r.Major = major;
  r.Minor = minor;
  r.Release = release;
  r.Build = build;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Puts content on disk for ReadFileVersion, which takes a path. mkstemp creates the file under an
// unused name; the descriptor is closed at once and the file written through its path.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/platform-versionXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path_ = name;
    // The unnamed stream is destroyed at the end of this statement, so the content is flushed
    // before a test opens the file.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The section with the longer name stands before the right one, so comparing only the start of the
// name would return "wrong".
TEST(VersionSectionOf, FindsTheSectionByItsWholeNameInBothClasses) {
  const std::string block = Record(VersionMagic, 5, 2, 0, 9);
  for (bool is64 : {false, true}) {
    const std::string file =
        BuildElf(is64, {{".text", "code"}, {".charpos_versionX", "wrong"}, {CHARPOS_VERSION_SECTION, block}});
    EXPECT_EQ(VersionSectionOf(file), block) << (is64 ? "ELF64" : "ELF32");
    EXPECT_EQ(VersionSectionOf(BuildElf(is64, {{".text", "code"}})), "") << (is64 ? "ELF64" : "ELF32");
  }
}

// Offsets that point outside the file give no section, never a read past it.
TEST(VersionSectionOf, OffsetsOutsideTheFileGiveNothing) {
  // Three sections result: the null one, the version section as 1 and the name table as 2. The
  // tests below find their headers at 40 and 80 bytes into the table.
  const std::string good = BuildElf(false, {{CHARPOS_VERSION_SECTION, Record(VersionMagic, 1, 2, 3, 4)}});
  ASSERT_EQ(VersionSectionOf(good).size(), sizeof(VersionRecord));
  // Two bytes of the offset are enough, since the table of this tiny image starts far below 65536.
  const size_t table = static_cast<uint8_t>(good[0x20]) | static_cast<uint8_t>(good[0x21]) << 8;
  std::string sectionPastEnd = good;
  Put(sectionPastEnd, table + 40 + 20, 0x10000, 4);  // section 1's size
  std::string namesPastEnd = good;
  Put(namesPastEnd, table + 80 + 16, 0x7FFFFFFF, 4);  // the name table's offset
  std::string namesIndex = good;
  Put(namesIndex, 0x32, 3, 2);  // one past the last section
  std::string bigEndian = good;
  bigEndian[5] = 2;
  for (const std::string& bad : {sectionPastEnd, namesPastEnd, namesIndex, bigEndian, good.substr(0, 63)})
    EXPECT_EQ(VersionSectionOf(bad), "");
}

TEST(ReadFileVersion, RecordInTheSection) {
  TempFile file(BuildElf(false, {{CHARPOS_VERSION_SECTION, Record(VersionMagic, 5, 2, 0, 17)}}));
  const FileVersion v = ReadFileVersion(file.Path());
  EXPECT_EQ(v.Major, 5u);
  EXPECT_EQ(v.Minor, 2u);
  EXPECT_EQ(v.Release, 0u);
  EXPECT_EQ(v.Build, 17u);
  EXPECT_EQ(v.Text, "5.2.0.17");
}

// A section that holds no valid record is no version at all, but not a
// missing block either.
TEST(ReadFileVersion, SectionWithoutAValidRecord) {
  // The first record has its full length but another magic; the second has the right magic but
  // stops after 20 bytes.
  const std::string contents[] = {
      BuildElf(false, {{CHARPOS_VERSION_SECTION, Record("SomethingElse!!", 5, 2, 0, 1)}}),
      BuildElf(false, {{CHARPOS_VERSION_SECTION, Record(VersionMagic, 5, 2, 0, 1).substr(0, 20)}}),
  };
  for (const std::string& content : contents) {
    TempFile file(content);
    const FileVersion v = ReadFileVersion(file.Path());
    EXPECT_EQ(v.Major + v.Minor + v.Release + v.Build, 0u);
    EXPECT_EQ(v.Text, "");
  }
}

TEST(ReadFileVersion, FilesWithoutTheBlock) {
  const std::string exe = ReadAll(ProgramFilePath());
  // Makes sure the test program was really read, and that the cuts at 64 bytes and at half its
  // size fall inside it.
  ASSERT_GT(exe.size(), 4096u);
  std::string badOffsets = exe.substr(0, 64);
  badOffsets[0x20] = badOffsets[0x21] = badOffsets[0x22] = badOffsets[0x23] = '\xff';
  const std::string contents[] = {
      "",
      "plain text, no executable\n",
      exe.substr(0, 64),              // header whose section table is missing
      exe.substr(0, exe.size() / 2),  // cut off before the section table
      badOffsets,
      std::string("\x7f" "ELF") + std::string(200, '\xff'),
  };
  for (const std::string& content : contents) {
    TempFile file(content);
    const FileVersion v = ReadFileVersion(file.Path());
    EXPECT_EQ(v.Major + v.Minor + v.Release + v.Build, 0u) << content.size();
    EXPECT_EQ(v.Text, "No version info") << content.size();
  }
  const FileVersion missing = ReadFileVersion("/nonexistent/charpos");
  EXPECT_EQ(missing.Text, "No version info");
  EXPECT_EQ(missing.Major, 0u);
}

TEST(ReadFileVersion, SystemExecutableHasNone) {
  const FileVersion v = ReadFileVersion("/bin/sh");
  EXPECT_EQ(v.Text, "No version info");
  EXPECT_EQ(v.Major, 0u);
}

}  // namespace

namespace {

// Without /proc (a container, a chroot) the program is found by the name it
// was started by, with the same answer.
TEST(ProgramPath, FoundWithoutProc) {
  // The answer found through /proc is the expected value; the second call gets a link path that
  // does not exist and must find the file another way.
  const std::string withProc = ProgramFilePath();
  ASSERT_FALSE(withProc.empty());
  EXPECT_EQ(ProgramFilePathFrom("/nonexistent/proc/self/exe"), withProc);
}

}  // namespace
