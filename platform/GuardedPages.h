#pragma once
// One anonymous mapping with an inaccessible page on either side of its
// readable pages: whatever reads or writes past either end faults at once
// instead of landing in memory of the tool's. The candidate stack, the strict
// check's probe strings and the tests' strings at a page's edge all lie in
// one of these.
#include <cstddef>
#include <cstdint>
#include <new>

class GuardedPages {
 public:
  // `readableBytes` rounded up to whole pages, readable and writable, zero.
  // `mapFlags` are added to MAP_PRIVATE | MAP_ANONYMOUS (MAP_NORESERVE, say).
  // Raises EOSError naming the call that failed ("mmap", "mprotect").
  explicit GuardedPages(size_t readableBytes, int mapFlags = 0);
  // The same for code that cannot take an exception: on failure Begin() is
  // null, FailedCall() names the call and errno says why.
  GuardedPages(size_t readableBytes, int mapFlags, std::nothrow_t) noexcept;
  ~GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  // The first readable byte; the byte before it faults.
  uint8_t* Begin() const { return readable_; }
  // One past the last readable byte; that byte faults.
  uint8_t* End() const { return readable_ + readableSize_; }
  size_t ReadableSize() const { return readableSize_; }
  // Null when the mapping was made.
  const char* FailedCall() const { return failedCall_; }

  static size_t PageSize();

 private:
  uint8_t* base_ = nullptr;
  uint8_t* readable_ = nullptr;
  size_t readableSize_ = 0;
  size_t mappedSize_ = 0;
  const char* failedCall_ = nullptr;
};
