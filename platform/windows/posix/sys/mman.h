#pragma once
// Anonymous private mappings for the Windows build: mmap, mprotect and
// munmap over VirtualAlloc, VirtualProtect and VirtualFree. Only what the
// tool maps: whole anonymous regions, given back whole.
#include <windows.h>

#include <cerrno>
#include <cstddef>

#define PROT_NONE 0
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_ANONYMOUS 0x20
#define MAP_NORESERVE 0x4000
#define MAP_FAILED (reinterpret_cast<void*>(-1))

inline DWORD WindowsProtection(int protection) {
  if (protection & PROT_WRITE) return PAGE_READWRITE;
  if (protection & PROT_READ) return PAGE_READONLY;
  return PAGE_NOACCESS;
}

inline void* mmap(void*, size_t size, int protection, int, int, long) {
  void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, WindowsProtection(protection));
  if (!memory) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return memory;
}

inline int mprotect(void* address, size_t size, int protection) {
  DWORD old;
  if (VirtualProtect(address, size, WindowsProtection(protection), &old)) return 0;
  errno = EACCES;
  return -1;
}

inline int munmap(void* address, size_t) { return VirtualFree(address, 0, MEM_RELEASE) ? 0 : -1; }
