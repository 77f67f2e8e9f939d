/*
 * Finds the version record in an ELF file and turns it into numbers and text. ReadFileVersion
 * loads the file, VersionSectionOf walks the section headers to the named section, and
 * VersionOfRecord checks and decodes its bytes.
 */
#include "platform/VersionBlock.h"

#include <cstdio>
#include <cstring>

#include "platform/WholeFile.h"

namespace {

constexpr char VersionSectionName[] = CHARPOS_VERSION_SECTION;

// Little-endian whatever the host's order: bytes 34 12 give 0x1234. Bounds are not checked here,
// so the caller must know that at + 1 lies inside the string.
uint32_t Read16(const std::string& d, size_t at) {
  return static_cast<uint8_t>(d[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8);
}
uint32_t Read32(const std::string& d, size_t at) { return Read16(d, at) | (Read16(d, at + 2) << 16); }
uint64_t Read64(const std::string& d, size_t at) { return Read32(d, at) | (static_cast<uint64_t>(Read32(d, at + 4)) << 32); }

}  // namespace

std::string VersionSectionOf(const std::string& file) {
  // 64 bytes cover every header field read below, in both classes. Byte 5 must be 1
  // (little-endian), as the readers assume; byte 4 tells 64-bit (2) from 32-bit (1).
  if (file.size() < 64 || file.compare(0, 4, "\x7f" "ELF") != 0 || file[5] != 1) return {};
  const bool is64 = file[4] == 2;
  if (!is64 && file[4] != 1) return {};
  const uint64_t shoff = is64 ? Read64(file, 0x28) : Read32(file, 0x20);
  const uint32_t shentsize = Read16(file, is64 ? 0x3A : 0x2E);
  const uint32_t shnum = Read16(file, is64 ? 0x3C : 0x30);
  const uint32_t shstrndx = Read16(file, is64 ? 0x3E : 0x32);
  const uint32_t minEntry = is64 ? 64 : 40;
  if (shnum == 0 || shentsize < minEntry || shstrndx >= shnum) return {};
  // Comparing with what is left after shoff avoids the sum of offset and table size, which could
  // wrap.
  if (shoff > file.size() || static_cast<uint64_t>(shnum) * shentsize > file.size() - shoff) return {};

  struct Section {
    uint32_t Name;
    uint64_t Offset;
    uint64_t Size;
  };
  auto section = [&](uint32_t i) {
    const size_t at = static_cast<size_t>(shoff + static_cast<uint64_t>(i) * shentsize);
    if (is64) return Section{Read32(file, at), Read64(file, at + 24), Read64(file, at + 32)};
    return Section{Read32(file, at), Read32(file, at + 16), Read32(file, at + 20)};
  };
  auto inFile = [&](const Section& s) { return s.Offset <= file.size() && s.Size <= file.size() - s.Offset; };

  const Section names = section(shstrndx);
  if (!inFile(names)) return {};
  for (uint32_t i = 0; i < shnum; ++i) {
    const Section s = section(i);
    if (s.Name >= names.Size) continue;
    const size_t nameAt = static_cast<size_t>(names.Offset + s.Name);
    const size_t room = static_cast<size_t>(names.Size - s.Name);
    // sizeof counts the terminating zero, so only the whole name matches: ".charpos_version2" is
    // passed over.
    if (room < sizeof VersionSectionName || file.compare(nameAt, sizeof VersionSectionName, VersionSectionName,
                                                         sizeof VersionSectionName) != 0)
      continue;
    // The first section of that name decides; if it reaches past the end of the file, the search
    // ends empty.
    if (!inFile(s)) return {};
    return file.substr(static_cast<size_t>(s.Offset), static_cast<size_t>(s.Size));
  }
  return {};
}

FileVersion ReadFileVersion(const std::string& fileName) {
  FileVersion version;
  bool ok = false;
  const std::string file = ReadWholeFile(fileName, ok);
  const std::string block = ok ? VersionSectionOf(file) : std::string();
  // An empty section is reported like a missing one.
  if (block.empty()) {
    version.Text = "No version info";
    return version;
  }
  return VersionOfRecord(block);
}

FileVersion VersionOfRecord(const std::string& block) {
  FileVersion version;
  VersionRecord record;
  // Shorter blocks yield zeros; in longer ones the bytes after the record are ignored.
  if (block.size() < sizeof record) return version;
  std::memcpy(&record, block.data(), sizeof record);
  if (std::memcmp(record.Magic, VersionMagic, sizeof VersionMagic) != 0) return version;
  version.Major = record.Major;
  version.Minor = record.Minor;
  version.Release = record.Release;
  version.Build = record.Build;
  // Four numbers of up to 10 digits, three dots and the terminator need at most 44 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", version.Major, version.Minor, version.Release, version.Build);
  version.Text = text;
  return version;
}
