// The guarded mapping on Windows: VirtualAlloc, then VirtualProtect of the
// first and the last page to PAGE_NOACCESS.
#include "platform/GuardedPages.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/Failure.h"

size_t GuardedPages::PageSize() {
  static const size_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<size_t>(info.dwPageSize);
  }();
  return page;
}

GuardedPages::GuardedPages(size_t readableBytes, int, std::nothrow_t) noexcept {
  const size_t page = PageSize();
  // Rounding up adds less than one page and the guards add two, so this bound keeps both sums
  // below from wrapping to a small mapping.
  if (readableBytes > SIZE_MAX - 3 * page) {
    errno = ENOMEM;
    failedCall_ = "VirtualAlloc";
    return;
  }
  // With 4096-byte pages, 5000 bytes become 8192 readable and 16384 mapped; 0 bytes leave just the
  // two guard pages.
  const size_t readable = (readableBytes + page - 1) / page * page;
  const size_t mapped = readable + 2 * page;
  void* memory = VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!memory) {
    errno = ENOMEM;
    failedCall_ = "VirtualAlloc";
    return;
  }
  auto* base = static_cast<uint8_t*>(memory);
  DWORD old;
  if (!VirtualProtect(base, page, PAGE_NOACCESS, &old) ||
      !VirtualProtect(base + page + readable, page, PAGE_NOACCESS, &old)) {
    VirtualFree(base, 0, MEM_RELEASE);
    errno = EACCES;
    failedCall_ = "VirtualProtect";
    return;
  }
  // Set only once both guards stand: the failure paths have released the mapping themselves, and
  // the destructor frees whatever base_ holds.
  base_ = base;
  readable_ = base + page;
  readableSize_ = readable;
  mappedSize_ = mapped;
}

GuardedPages::GuardedPages(size_t readableBytes, int mapFlags) : GuardedPages(readableBytes, mapFlags, std::nothrow) {
  // errno still holds what the delegated constructor stored together with failedCall_.
  if (failedCall_) RaiseOSError(errno, failedCall_);
}

GuardedPages::~GuardedPages() {
  if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}
