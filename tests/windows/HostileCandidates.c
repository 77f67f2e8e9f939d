/* A routine that turns on the tool's reading of its runner, for the Windows
 * tests (built by the test itself with MinGW-w64): on its first call it
 * announces a record of 8 MiB on the runner's pipe and sends nothing more
 * of it; right on every call otherwise. Windows lets every thread of the
 * runner reach the pipe, whose handle is the last word of the runner's
 * command line. The tool must fail the row with the reason, not wait for
 * the rest for good. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define CC __attribute__((regparm(2)))

static void AnnounceALongFrame(void) {
  static LONG done;
  if (InterlockedExchange(&done, 1)) return;
  const char* line = GetCommandLineA();
  const char* last = strrchr(line, ' ');
  if (!last) return;
  const HANDLE pipe = (HANDLE)(uintptr_t)strtoul(last + 1, NULL, 10);
  const uint32_t length = 8u << 20;
  DWORD written = 0;
  WriteFile(pipe, &length, sizeof length, &written, NULL);
}

/* The length sits in the four bytes before the characters; the empty
 * string is the null pointer. */
CC int32_t CharPos_Win_LongFrame(uint32_t chr, const char* str) {
  AnnounceALongFrame();
  if (!str) return 0;
  const int32_t length = ((const int32_t*)str)[-1];
  for (int32_t i = 0; i < length; ++i)
    if ((unsigned char)str[i] == (unsigned char)chr) return i + 1;
  return 0;
}
