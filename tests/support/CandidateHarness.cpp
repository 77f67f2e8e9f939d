/*
 * Runs a character search over counted strings laid out byte by byte and reports through gtest
 * where its result, reads, registers or entry address differ from what is expected. StringLab puts
 * a string at a chosen address modulo 16 in ordinary memory, while GuardedStrings puts it against
 * an inaccessible page, so that a stray read faults. The checks of a single function build on
 * these two, and the group checks repeat them for its four copies. Both builders reuse their
 * memory, so a returned pointer shows its string only until the same method of that object is
 * called again.
 */
#include "tests/support/CandidateHarness.h"

#include "platform/FaultGuard.h"
#include "tests/support/CandidateGroups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The four constants are what the registers must still hold after the call, so they have to equal
// the values loaded before it. Findings are appended, so a call that breaks several rules gets
// them in one message.
std::string RegisterContractViolation(const RegisterSnapshot& s) {
  std::string what;
  char text[96];
  auto check = [&](const char* reg, uint32_t got, uint32_t want) {
    if (got != want) {
      std::snprintf(text, sizeof text, "%s %08X (was %08X); ", reg, got, want);
      what += text;
    }
  };
  check("EBX", s.ebx, 0x1B1B1B1B);
  check("ESI", s.esi, 0x5E5E5E5E);
  check("EDI", s.edi, 0xD1D1D1D1);
  check("EBP", s.ebp, 0xB9B9B9B9);
  if (s.espDelta != 0) what += "ESP moved by " + std::to_string(s.espDelta) + "; ";
  if (s.eflags & 0x400) what += "direction flag set; ";
  // Two tag bits per register, 11 meaning empty: a valid number left in physical register 7 alone
  // gives 3FFF. The mask drops the upper half of the 32-bit field.
  if ((s.x87Tag & 0xFFFF) != 0xFFFF) {
    std::snprintf(text, sizeof text, "x87 tag word %04X (stack not empty); ", s.x87Tag & 0xFFFF);
    what += text;
  }
  return what;
}

namespace {

constexpr int LabSize = 1 << 16;

// Needs eight writable bytes before p. memcpy is used because p may have any alignment, odd
// addresses included.
void WriteHeader(uint8_t* p, int32_t len) {
  const int32_t refCount = 1;
  std::memcpy(p - 8, &refCount, 4);
  std::memcpy(p - 4, &len, 4);
}

std::string Describe(const std::string& name, uint32_t eax, int len, int alignment, int pos, uint8_t filler,
                     uint8_t slack, int32_t got, int32_t want) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s: EAX=%08X (chr %u) len=%d P mod 16=%d match at %d filler=%02X slack=%02X -> %d, expected %d",
                name.c_str(), eax, eax & 0xFF, len, alignment, pos, filler, slack, got, want);
  return text;
}

}  // namespace

// The 64-byte alignment makes the buffer's address a multiple of 16, so the offset given to Place
// is P mod 16 itself.
StringLab::StringLab() : buffer_(static_cast<uint8_t*>(std::aligned_alloc(64, LabSize))) {}
StringLab::~StringLab() { std::free(buffer_); }

const char* StringLab::Place(const std::vector<uint8_t>& chars, int alignment, uint8_t slack) {
  // The 64 bytes in front leave room for the header even at alignment 0; alignment 5 gives P mod
  // 16 = 5.
  uint8_t* p = buffer_ + 64 + alignment;
  WriteHeader(p, static_cast<int32_t>(chars.size()));
  if (!chars.empty()) std::memcpy(p, chars.data(), chars.size());
  p[chars.size()] = 0;
  std::memset(p + chars.size() + 1, slack, 6);
  return reinterpret_cast<const char*>(p);
}

GuardedStrings::GuardedStrings() : after_(2 * GuardedPages::PageSize()), before_(2 * GuardedPages::PageSize()) {}

const char* GuardedStrings::EndingAt(const std::vector<uint8_t>& chars, int pastEnd) {
  uint8_t* lastReadable = after_.End() - 1;
  // Solves P + Len + pastEnd = lastReadable. With three characters and pastEnd -1 they fill the
  // last three readable bytes, and the terminator would already lie in the guard page; with
  // pastEnd 0 the terminator is the last readable byte.
  uint8_t* p = lastReadable - pastEnd - static_cast<int>(chars.size());
  WriteHeader(p, static_cast<int32_t>(chars.size()));
  if (!chars.empty()) std::memcpy(p, chars.data(), chars.size());
  // Terminator and slack only as far as the readable memory goes.
  for (uint8_t* q = p + chars.size(); q <= lastReadable && q <= p + chars.size() + 6; ++q) *q = 0;
  return reinterpret_cast<const char*>(p);
}

const char* GuardedStrings::StartingAtLength(const std::vector<uint8_t>& chars) {
  // The length field at the first readable byte: the reference count lies in
  // the guard page, so reading it (or anything before it) faults.
  uint8_t* p = before_.Begin() + 4;
  const int32_t len = static_cast<int32_t>(chars.size());
  // WriteHeader would also store the reference count at p - 8, which is inaccessible here, so the
  // length is written alone.
  std::memcpy(p - 4, &len, 4);
  if (!chars.empty()) std::memcpy(p, chars.data(), chars.size());
  std::memset(p + chars.size(), 0, 7);
  return reinterpret_cast<const char*>(p);
}

void ExpectAgreesWithReference(CharPosFunction f, const std::string& name, int maxLength) {
  StringLab lab;
  int failures = 0;
  auto probe = [&](const std::vector<uint8_t>& chars, uint32_t eax, int alignment, int pos, uint8_t filler,
                   uint8_t slack) {
    const char* p = lab.Place(chars, alignment, slack);
    const int32_t want = ReferenceCharPos(static_cast<uint8_t>(eax), p);
    const int32_t got = f(eax, p);
    if (got != want && failures < 5) {
      ++failures;
      ADD_FAILURE() << Describe(name, eax, static_cast<int>(chars.size()), alignment, pos, filler, slack, got, want);
    }
  };

  // Null and zero-length strings.
  for (uint32_t eax : {0u, 0x41u, 0xFFFFFF00u, 0x12345678u})
    if (f(eax, nullptr) != 0 && failures++ < 5) ADD_FAILURE() << name << ": null string with EAX " << eax;
  for (int alignment = 0; alignment < 16; ++alignment) {
    // Length field 0 while the memory holds the sought character.
    const char* p = lab.Place({'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, alignment, 'x');
    // Place stored length 8. With the field cleared, a search that trusts the bytes instead of the
    // length would return 1 for 'x', or 9 for chr 0 at the terminator.
    const int32_t zero = 0;
    std::memcpy(const_cast<char*>(p) - 4, &zero, 4);
    if (f('x', p) != 0 && failures++ < 5) ADD_FAILURE() << name << ": zero length at P mod 16 " << alignment;
    if (f(0, p) != 0 && failures++ < 5) ADD_FAILURE() << name << ": zero length, chr 0, P mod 16 " << alignment;
  }

  const uint8_t chars[] = {0x00, 0x01, 0x41, 0x7F, 0x80, 0xFE, 0xFF};
  std::vector<uint8_t> s;
  for (int len = 1; len <= maxLength && failures < 5; ++len) {
    for (uint8_t chr : chars) {
      // Values that differ from chr by one or by a single bit, wrapping at the ends: for 0x00 they
      // are FF, 01, 01 and 80. None equals chr, so the filler cannot match by itself.
      const uint8_t neighbours[] = {static_cast<uint8_t>(chr - 1), static_cast<uint8_t>(chr + 1),
                                    static_cast<uint8_t>(chr ^ 1), static_cast<uint8_t>(chr ^ 0x80)};
      // The upper 24 bits change with the length: chr 0x41 at length 1 gives EAX 9E377941. A
      // search that compares more than AL fails.
      const uint32_t eax = chr | ((0x9E3779B9u * static_cast<uint32_t>(len)) & 0xFFFFFF00u);
      for (int alignment = 0; alignment < 16; ++alignment) {
        const uint8_t filler = neighbours[(len + alignment) & 3];
        // No match at all, with the sought character right after the end.
        s.assign(len, filler);
        probe(s, eax, alignment, 0, filler, chr);
        // A match at each position (all of them for short strings), another
        // one later, so that the first must win.
        const int step = len <= 72 ? 1 : (alignment == 0 ? 1 : 7);
        for (int pos = 1; pos <= len; pos += step) {
          s.assign(len, filler);
          s[pos - 1] = chr;
          // Later matches next to the first and nine positions in: with len 12 and pos 3 they
          // stand at 3, 4 and 12, and the answer must be 3.
          if (pos + 1 <= len && (pos & 1)) s[pos] = chr;
          if (pos + 9 <= len) s[pos + 8] = chr;
          probe(s, eax, alignment, pos, filler, chr);
        }
        if (len > 72) {  // the last positions, where tails and blocks meet
          // Steps of 7 from 1 can miss the end: for len 100 they stop at 99. This pass covers 60
          // to 100, with a single match each time.
          for (int pos = len - 40 > 1 ? len - 40 : 1; pos <= len; ++pos) {
            s.assign(len, filler);
            s[pos - 1] = chr;
            probe(s, eax, alignment, pos, filler, chr);
          }
        }
      }
    }
  }
}

void ExpectReadsStayInside(CharPosFunction f, const std::string& name, int pastEnd, int maxLength) {
  GuardedStrings guarded;
  std::vector<uint8_t> s;
  int failures = 0;
  for (int len = 0; len <= maxLength && failures < 5; ++len) {
    for (uint8_t chr : {uint8_t{0}, uint8_t{'q'}, uint8_t{0xFF}}) {
      // The filler 'a' is none of the sought characters, so 0 is expected even for chr 0, whose
      // only match would be the terminator.
      s.assign(len, 'a');
      int32_t got = f(chr, guarded.EndingAt(s, pastEnd));
      int32_t got2 = f(chr, guarded.StartingAtLength(s));
      if ((got != 0 || got2 != 0) && failures++ < 5)
        ADD_FAILURE() << name << ": guarded len " << len << " chr " << int(chr) << " gave " << got << "/" << got2;
      if (len > 0) {
        // A match in the last character forces the search to go right up to the end, where an
        // oversized read would fault.
        s[len - 1] = chr;
        got = f(chr, guarded.EndingAt(s, pastEnd));
        got2 = f(chr, guarded.StartingAtLength(s));
        if ((got != len || got2 != len) && failures++ < 5)
          ADD_FAILURE() << name << ": guarded len " << len << " match at end gave " << got << "/" << got2;
      }
    }
  }
}

void ExpectKeepsRegisterContract(CharPosFunction f, const std::string& name) {
  StringLab lab;
  std::vector<uint8_t> s;
  int failures = 0;
  for (int len = 0; len <= 80 && failures < 3; ++len) {
    for (int pos = 0; pos <= len; pos += (len < 20 ? 1 : 5)) {
      s.assign(len, 'b');
      if (pos > 0) s[pos - 1] = 'z';
      RegisterSnapshot snap{};
      // Since 3 is odd, len * 3 runs through all sixteen alignments in sixteen consecutive
      // lengths. The slack holds 'z' too, so a match past the end shows as a wrong position.
      const int32_t got = CallWithKnownRegisters(f, 0xABCDEF00u | 'z', lab.Place(s, (len * 3) & 15, 'z'), &snap);
      const std::string violation = RegisterContractViolation(snap);
      if ((!violation.empty() || got != pos) && failures++ < 3)
        ADD_FAILURE() << name << ": len " << len << " match " << pos << " -> " << got << " " << violation;
    }
  }
}

void ExpectEveryCopyAgreesWithReference(const CandidateGroup& group) {
  for (int copy = 0; copy < 4; ++copy) ExpectAgreesWithReference(group.Copies[copy], CopyName(group, copy));
}

void ExpectEveryCopyReadsStayInside(const CandidateGroup& group) {
  for (int copy = 0; copy < 4; ++copy)
    ExpectReadsStayInside(group.Copies[copy], CopyName(group, copy), group.ReadAllowance);
}

void ExpectEveryCopyKeepsRegisterContract(const CandidateGroup& group) {
  for (int copy = 0; copy < 4; ++copy) ExpectKeepsRegisterContract(group.Copies[copy], CopyName(group, copy));
}

void ExpectCopiesAtTheirEntryOffsets(const CandidateGroup& group) {
  for (int copy = 0; copy < 4; ++copy)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group.Copies[copy]) % 16, static_cast<uintptr_t>(group.EntryOffsets[copy]))
        << CopyName(group, copy);
}

// Expects length to exceed readable, and the four bytes before the string to be readable. The
// readable part holds only 'a' and the search is for 'z', so no match can end it before the page
// boundary.
void ExpectEveryCopyFaultsAtThePageEnd(const CandidateGroup& group, int32_t length, int readable) {
  GuardedPages pages(GuardedPages::PageSize());
  std::memset(pages.Begin(), 'a', pages.ReadableSize());
  uint8_t* p = pages.End() - readable;
  std::memcpy(p - 4, &length, 4);
  for (int copy = 0; copy < 4; ++copy) {
    bool faulted = false;
    try {
      RunGuarded([&] { return group.Copies[copy]('z', reinterpret_cast<const char*>(p)); });
    } catch (const EProcessorFault& fault) {
      faulted = true;
      // rfind with start 0 returns 0 only if the text begins with the prefix; the address after it
      // varies and is not compared.
      EXPECT_EQ(0u, std::string(fault.what()).rfind("Access violation at address ", 0)) << fault.what();
    }
    EXPECT_TRUE(faulted) << CopyName(group, copy) << " len " << length << " readable " << readable;
  }
}
