/*
 * Names an open file or a path by its volume serial number and the two halves of its file index,
 * so two paths to the same file give equal texts. Failure gives an empty text, which must not be
 * compared as an identity.
 */
#include "platform/FileIdentity.h"

#include <io.h>
#include <windows.h>

namespace {
std::string IdentityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) return {};
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow);
}
}  // namespace

std::string FileIdentityOf(int fd) { return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

std::string FileIdentityOfPath(const std::string& path) {
  // Opened for its attributes only, folders too.
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::string identity = IdentityOfHandle(file);
  // A failed open needs no close; its identity is already empty.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return identity;
}
