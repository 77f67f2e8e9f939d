#pragma once
// The file version of an executable, as the other platform keeps it in a
// version resource: here a record in an ELF section of its own, embedded at
// build time and read back from the file on disk.
#include <cstdint>
#include <string>

// The section that holds the record; a macro, since the section attribute
// takes a string literal.
#define CHARPOS_VERSION_SECTION ".charpos_version"

// The record as it lies in the section.
struct VersionRecord {
  char Magic[16];
  uint32_t Major;
  uint32_t Minor;
  uint32_t Release;
  uint32_t Build;
};

inline constexpr char VersionMagic[16] = "CharPosFileVer1";

struct FileVersion {
  uint32_t Major = 0;
  uint32_t Minor = 0;
  uint32_t Release = 0;
  uint32_t Build = 0;
  std::string Text;
};

// The version block of an executable file on disk: "No version info" and
// all zero when the file has no version section (or cannot be read), all
// zero with an empty text when the section holds no valid record.
FileVersion ReadFileVersion(const std::string& fileName);

// The version in a version record's bytes (the section's content), as
// ReadFileVersion reads it: all zero with an empty text when they hold no
// valid record.
FileVersion VersionOfRecord(const std::string& block);

// The bytes of the version section of an ELF file's contents; empty when
// there is none. Every offset is checked against the file, which may be
// anything at all.
std::string VersionSectionOf(const std::string& file);
