/*
 * Maps anonymous memory, then takes all access away from its first and last page, so that the
 * caller's pages lie between two that fault. The throwing constructor delegates to the nothrow one
 * and raises the failure recorded there.
 */
#include "platform/GuardedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/Failure.h"

size_t GuardedPages::PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

GuardedPages::GuardedPages(size_t readableBytes, int mapFlags, std::nothrow_t) noexcept {
  const size_t page = PageSize();
  // A size that would wrap around with its guard pages cannot be mapped.
  if (readableBytes > SIZE_MAX - 3 * page) {
    errno = ENOMEM;
    failedCall_ = "mmap";
    return;
  }
  // Rounds up to whole pages: with 4096-byte pages, 1 becomes 4096, 4097 becomes 8192 and 0 stays
  // 0.
  const size_t readable = (readableBytes + page - 1) / page * page;
  const size_t mapped = readable + 2 * page;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | mapFlags, -1, 0);
  if (memory == MAP_FAILED) {
    failedCall_ = "mmap";
    return;
  }
  auto* base = static_cast<uint8_t*>(memory);
  if (mprotect(base, page, PROT_NONE) != 0 || mprotect(base + page + readable, page, PROT_NONE) != 0) {
    // munmap may overwrite errno, which has to tell why mprotect failed.
    const int code = errno;
    munmap(base, mapped);
    errno = code;
    failedCall_ = "mprotect";
    return;
  }
  // Set only once both guards stand: after a failure base_ is still null and the destructor unmaps
  // nothing.
  base_ = base;
  readable_ = base + page;
  readableSize_ = readable;
  mappedSize_ = mapped;
}

GuardedPages::GuardedPages(size_t readableBytes, int mapFlags) : GuardedPages(readableBytes, mapFlags, std::nothrow) {
  if (failedCall_) RaiseOSError(errno, failedCall_);
}

GuardedPages::~GuardedPages() {
  if (base_) munmap(base_, mappedSize_);
}
