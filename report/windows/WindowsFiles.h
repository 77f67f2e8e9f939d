#pragma once
// What the Windows file rules share: the errno for a system error, and what
// a name stands for (a link or junction is never written through here).
#include <windows.h>

#include <cerrno>
#include <string>

inline int ErrnoOfWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

inline int LastErrno() { return ErrnoOfWindowsError(GetLastError()); }

// Closes the handle on every path out.
struct OwnedHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : handle(h) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }
  bool Valid() const { return handle != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Valid()) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

// Writes all of `text` through `file` at its current position; 0 or the
// errno of the failure.
inline int WriteAllTo(HANDLE file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, text.data() + done, chunk, &put, nullptr)) return LastErrno();
    done += put;
  }
  return 0;
}
