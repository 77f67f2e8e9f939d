// The file rules on Windows. Links, junctions and other reparse points are
// not written through at all (Windows has no owner rule for them that the
// tool could check as cheaply); folders and devices are refused; a whole
// file is replaced by a new file beside it, flushed and moved over it with
// MoveFileEx, so it holds its old or its new content whatever happens.
#include "report/FileRules.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/Interrupt.h"
#include "report/windows/WindowsFiles.h"

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const std::string& path) {
  const std::string full = FullPath(path);
  const size_t separator = full.find_last_of("\\/");
  return separator == std::string::npos ? std::string(".") : full.substr(0, separator + 1);
}

// Whether a new file can be made in the folder: made and removed again.
std::optional<FileRefusal> FolderRefusal(const std::string& verb, const std::string& name, const std::string& path) {
  char probe[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(path).c_str(), "cpw", 0, probe)) return Refusal(verb, name, LastErrno());
  DeleteFileA(probe);
  return std::nullopt;
}

}  // namespace

int WriteAll(int fd, const std::string& text) {
  return WriteAllTo(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), text);
}

std::string FullPath(const std::string& name) {
  if (name.empty()) return name;
  std::error_code ec;
  const fs::path absolute = fs::absolute(name, ec);
  return ec ? name : absolute.string();
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ino != 0;
}

FileRefusal NotRegularRefusal(const std::string& name, mode_t mode) {
  if (S_ISDIR(mode)) return Refusal("write", name, EISDIR);
  FileRefusal refusal{"write", FullPath(name), EINVAL, "Not a regular file"};
  if (S_ISCHR(mode)) refusal.Reason = "It is a device, not a regular file";
  return refusal;
}

FileTarget ResolveFileTarget(const std::string& name) {
  FileTarget target;
  target.Path = name;
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int code = LastErrno();
    if (code != ENOENT) target.Refused = Refusal("write", name, code);
    return target;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FileRefusal refusal = Refusal("write", name, EACCES);
    refusal.Reason = "It is a link or a junction; it is not followed";
    target.Refused = refusal;
    return target;
  }
  if (::stat(name.c_str(), &target.Info) != 0) {
    target.Refused = Refusal("write", name, errno);
    return target;
  }
  target.Exists = true;
  return target;
}

std::optional<FileRefusal> CheckAppendable(const std::string& name, bool deletedFirst) {
  const FileTarget target = ResolveFileTarget(name);
  if (deletedFirst && target.Exists && S_ISREG(target.Info.st_mode)) return FolderRefusal("write", name, target.Path);
  if (target.Refused) return target.Refused;
  if (!target.Exists) return FolderRefusal("create", name, target.Path);
  if (!S_ISREG(target.Info.st_mode)) return NotRegularRefusal(name, target.Info.st_mode);
  // Read-only is refused as Windows refuses it, also where the process
  // could open it all the same (an administrator's, or under Wine as root).
  if (GetFileAttributesA(target.Path.c_str()) & FILE_ATTRIBUTE_READONLY) return Refusal("write", name, EACCES);
  OwnedHandle file(CreateFileA(target.Path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return Refusal("write", name, LastErrno());
  return std::nullopt;
}

std::optional<FileRefusal> CheckReplaceable(const std::string& name) {
  const FileTarget target = ResolveFileTarget(name);
  if (target.Refused) return target.Refused;
  if (target.Exists) {
    if (!S_ISREG(target.Info.st_mode)) return NotRegularRefusal(name, target.Info.st_mode);
    if (GetFileAttributesA(target.Path.c_str()) & FILE_ATTRIBUTE_READONLY) return Refusal("write", name, EACCES);
  }
  return FolderRefusal(target.Exists ? "write" : "create", name, target.Path);
}

bool WithinFileSizeLimit(unsigned long long) { return true; }

void ReplaceFileWhole(const std::string& name, const std::string& text) {
  const auto raise = [](const FileRefusal& r) { throw EFileError(r.Code, RefusalText(r)); };
  const FileTarget target = ResolveFileTarget(name);
  if (target.Refused) raise(*target.Refused);
  if (target.Exists && !S_ISREG(target.Info.st_mode)) raise(NotRegularRefusal(name, target.Info.st_mode));
  const std::string verb = target.Exists ? "write" : "create";
  if (target.Exists && (GetFileAttributesA(target.Path.c_str()) & FILE_ATTRIBUTE_READONLY))
    raise(Refusal("write", name, EACCES));

  const FileReplacementScope replacing;
  std::string temporary;
  OwnedHandle file;
  for (int attempt = 0; !file.Valid() && attempt < 100; ++attempt) {
    temporary = target.Path + ".charpos-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount() + static_cast<DWORD>(attempt));
    file.handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!file.Valid() && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file.Valid()) raise(Refusal(verb, name, LastErrno()));
  int code = WriteAllTo(file.handle, text);
  if (code == 0 && !FlushFileBuffers(file.handle)) code = LastErrno();
  file.Close();
  if (code == 0 &&
      !MoveFileExA(temporary.c_str(), target.Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    code = LastErrno();
  if (code != 0) {
    DeleteFileA(temporary.c_str());
    raise(Refusal(verb, name, code));
  }
}

// Windows has no file-size signal, and the console's Ctrl-C is held by
// FileReplacementScope around the writes that need it.
struct FileWriteScope::Saved {};
FileWriteScope::FileWriteScope() : saved_(nullptr) {}
FileWriteScope::~FileWriteScope() = default;
