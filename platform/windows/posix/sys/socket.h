#pragma once
// The runner's stream on Windows is a named pipe opened as a C library
// descriptor (binary mode): a send is a write to it, and a broken pipe an
// error, not a signal.
#include <io.h>

#include <cstddef>

#define MSG_NOSIGNAL 0

inline int send(int fd, const void* data, size_t size, int) {
  return _write(fd, data, static_cast<unsigned>(size));
}
