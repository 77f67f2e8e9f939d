/*
 * Checks blocks of guarded pages by touching them: the size asked for is rounded up to whole
 * pages, the memory starts as zero and can be written, and the bytes just outside it fault.
 * FaultAt turns a probe into the fault's text, which is compared with the text AccessViolationAt
 * builds for the same address. Sizes that cannot be mapped go through both the throwing and the
 * nothrow constructor.
 */
#include "platform/GuardedPages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"

namespace {

__attribute__((noinline)) uint8_t ReadByte(const volatile uint8_t* p) { return *p; }
__attribute__((noinline)) void WriteByte(volatile uint8_t* p) { *p = 1; }

// What reading or writing `p` inside a guard gives: the fault's text, or "".
std::string FaultAt(uint8_t* p, bool write) {
  InstallFaultHandlers();
  // Puts the caller's control word back on every way out, also when the probe faults.
  X87ControlWordScope tool(ToolControlWord);
  try {
    RunGuarded([&] {
      if (write)
        WriteByte(p);
      else
        ReadByte(p);
      return 0;
    });
  } catch (const EProcessorFault& fault) {
    return fault.what();
  }
  return "";
}

// Eight upper-case hexadecimal digits with leading zeros, which holds a whole 32-bit address.
std::string AccessViolationAt(const uint8_t* p) {
  char text[64];
  std::snprintf(text, sizeof text, "Access violation at address %08X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST(GuardedPages, WholePagesReadableWritableAndZero) {
  const size_t page = GuardedPages::PageSize();
  struct Case {
    size_t Asked;
    size_t Readable;
  };
  // One byte over a page costs a second one: with pages of 4096 bytes, asking for 4097 gives 8192
  // readable bytes.
  for (const Case c : {Case{1, page}, Case{page, page}, Case{page + 1, 2 * page}, Case{3 * page, 3 * page}}) {
    GuardedPages pages(c.Asked);
    ASSERT_NE(pages.Begin(), nullptr) << c.Asked;
    EXPECT_EQ(pages.FailedCall(), nullptr);
    EXPECT_EQ(pages.ReadableSize(), c.Readable) << c.Asked;
    EXPECT_EQ(pages.End() - pages.Begin(), static_cast<ptrdiff_t>(c.Readable));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pages.Begin()) % page, 0u);
    // Counted first and checked once, so a bad block gives one failure and not one per byte. This
    // has to come before the write probes below, which store a 1 in the first and last byte.
    size_t nonZero = 0;
    for (uint8_t* p = pages.Begin(); p != pages.End(); ++p) nonZero += *p != 0;
    EXPECT_EQ(nonZero, 0u) << c.Asked;
    EXPECT_EQ(FaultAt(pages.Begin(), true), "") << c.Asked;
    EXPECT_EQ(FaultAt(pages.End() - 1, true), "") << c.Asked;
  }
}

// Past either end, a read or a write faults at once, whatever the mapping
// flags.
TEST(GuardedPages, EitherSideFaults) {
  for (int flags : {0, MAP_NORESERVE}) {
    GuardedPages pages(2 * GuardedPages::PageSize(), flags);
    for (bool write : {false, true}) {
      EXPECT_EQ(FaultAt(pages.Begin() - 1, write), AccessViolationAt(pages.Begin() - 1)) << write;
      EXPECT_EQ(FaultAt(pages.End(), write), AccessViolationAt(pages.End())) << write;
    }
  }
}

// More than the address space holds: the call is named, and the variant for
// code that cannot take an exception holds nothing.
TEST(GuardedPages, AMappingThatCannotBeMadeNamesTheCall) {
  // SIZE_MAX is the edge case for rounding: rounded up to whole pages in a size_t it would wrap
  // round to 0, yet it too must be reported as ENOMEM.
  for (size_t size : {size_t{0xF0000000u}, SIZE_MAX}) {
    try {
      GuardedPages pages(size);
      ADD_FAILURE() << size << " bytes were mapped";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Code(), ENOMEM) << size;
      EXPECT_EQ(std::string(e.what()).rfind("mmap: System Error.  Code: 12.", 0), 0u) << e.what();
    }
    const GuardedPages none(size, 0, std::nothrow);
    EXPECT_STREQ(none.FailedCall(), "mmap") << size;
    EXPECT_EQ(none.Begin(), nullptr);
    EXPECT_EQ(none.ReadableSize(), 0u);
  }
}

}  // namespace
