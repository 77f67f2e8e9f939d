#pragma once
// pread for the Windows build: a read at an offset through the file's
// handle. Windows moves a synchronous handle's position with such a read;
// POSIX's leaves it alone, so the position is put back.
#include_next <unistd.h>

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

inline ssize_t pread(int fd, void* buffer, size_t size, long long offset) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  const long long position = _lseeki64(fd, 0, SEEK_CUR);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const bool done = ReadFile(file, buffer, static_cast<DWORD>(size), &read, &at) != 0;
  const DWORD error = GetLastError();
  if (position >= 0) _lseeki64(fd, position, SEEK_SET);
  if (!done) {
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(read);
}

// setenv over the C library's _putenv_s.
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value) == 0 ? 0 : -1; }

// sysconf for the two values the tools ask: the page size and the number of
// processors the system has.
#ifndef _SC_PAGESIZE
#define _SC_PAGESIZE 30
#define _SC_NPROCESSORS_CONF 83
inline long sysconf(int name) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (name == _SC_PAGESIZE) return static_cast<long>(info.dwPageSize);
  if (name == _SC_NPROCESSORS_CONF) return static_cast<long>(info.dwNumberOfProcessors);
  errno = EINVAL;
  return -1;
}
#endif
