/*
 * Both lookups format their stat result through one helper, so a descriptor and a name for the
 * same file give equal texts.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace {
std::string IdentityText(const struct stat& info) {
  // The colon keeps device 1, inode 23 apart from device 12, inode 3.
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}
}  // namespace

std::string FileIdentityOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? IdentityText(info) : std::string();
}

std::string FileIdentityOfPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? IdentityText(info) : std::string();
}
