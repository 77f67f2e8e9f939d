// The three hand-written integer candidates: agreement with the plain scan,
// the bytes they may read, the registers they keep, the placement of their
// four copies, and the corner cases of each algorithm's own loop structure.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "candidates/NoxGroups.h"
#include "candidates/KyYxtuTzGroups.h"
#include "candidates/WqbGroups.h"
#include "platform/FaultGuard.h"
#include "tests/support/CandidateGroups.h"
#include "tests/support/CandidateHarness.h"

namespace {

using IntegerGroup = CandidateGroup;

const std::vector<CandidateGroup> Groups = GroupsOfKind({GroupKind::IntegerX86});

class IntegerAsmCandidate : public ::testing::TestWithParam<IntegerGroup> {};

TEST_P(IntegerAsmCandidate, AgreesWithReference) { ExpectEveryCopyAgreesWithReference(GetParam()); }

TEST_P(IntegerAsmCandidate, ReadsOnlyWhatItMay) { ExpectEveryCopyReadsStayInside(GetParam()); }

TEST_P(IntegerAsmCandidate, KeepsRegisterContract) { ExpectEveryCopyKeepsRegisterContract(GetParam()); }

TEST_P(IntegerAsmCandidate, CopiesSitAtTheirEntryOffsets) { ExpectCopiesAtTheirEntryOffsets(GetParam()); }

// The copies follow each other in the code: copy b's entry less its offset is
// the first 16-byte boundary after the end of copy a, so copy a is longer than
// that distance less 16, and that many bytes must be the same in every copy.
TEST_P(IntegerAsmCandidate, CopiesAreTheSameCode) {
  const IntegerGroup& g = GetParam();
  const auto* first = reinterpret_cast<const uint8_t*>(g.Copies[0]);
  const auto* secondBoundary = reinterpret_cast<const uint8_t*>(g.Copies[1]) - g.EntryOffsets[1];
  ASSERT_GT(secondBoundary - first, 16) << g.Name << ": copies a and b are not laid out one after the other";
  const size_t common = static_cast<size_t>(secondBoundary - first) - 15;
  for (int copy = 1; copy < 4; ++copy)
    EXPECT_EQ(0, std::memcmp(first, reinterpret_cast<const uint8_t*>(g.Copies[copy]), common))
        << CopyName(g, copy) << " differs from copy a within its first " << common << " bytes";
}

// A fault inside a candidate (here: characters running into an unreadable page)
// must come back as an exception that unwinds through the candidate's frame,
// whatever it has pushed at that point, and leave the candidate usable.
TEST_P(IntegerAsmCandidate, FaultInsideUnwindsThroughIt) {
  const IntegerGroup& g = GetParam();
  // Start 0 faults at the first character read; the others fault inside the
  // loops, after some bytes or words have been tested.
  for (int start : {0, 1, 5, 13, 40, 99}) ExpectEveryCopyFaultsAtThePageEnd(g, 200, start);
  ExpectKeepsRegisterContract(g.Copies[0], g.Name);
}

INSTANTIATE_TEST_SUITE_P(IntegerAsm, IntegerAsmCandidate, ::testing::ValuesIn(Groups),
                         [](const ::testing::TestParamInfo<IntegerGroup>& info) {
                           std::string name = info.param.Name;
                           return name.substr(std::string("CharPos_").size());
                         });

// Corner cases of the three loop structures that the reference sweep does not
// pin down on its own: bytes after the terminating zero set one at a time, and
// words whose other bytes sit right next to the sought one.
struct EdgeCase {
  const char* what;
  std::vector<uint8_t> chars;
  uint8_t chr;
  std::array<uint8_t, 6> afterZero;  // End + 1 ... End + 6
  int32_t expected;
};

constexpr uint8_t A = 'a';
constexpr std::array<uint8_t, 6> Blank{'.', '.', '.', '.', '.', '.'};

std::array<uint8_t, 6> OnlyAt(int index, uint8_t value) {
  std::array<uint8_t, 6> bytes = Blank;
  bytes[index] = value;
  return bytes;
}

std::vector<uint8_t> Filled(int len, int matchAt, uint8_t chr = A) {
  std::vector<uint8_t> s(len, 'x');
  if (matchAt > 0) s[matchAt - 1] = chr;
  return s;
}

const EdgeCase EdgeCases[] = {
    // The two-way unrolled loop: leaving after the first and after the second test.
    {"len 1, match", {A}, A, Blank, 1},
    {"len 1, no match, sought byte right after the zero", {'b'}, A, OnlyAt(0, A), 0},
    {"len 2, match at 2", {'b', A}, A, Blank, 2},
    // Chr 0 and the terminating zero.
    {"chr 0, no zero among the characters", {'a', 'b', 'c', 'd', 'e'}, 0, Blank, 0},
    {"chr 0, zero bytes among the characters", {'a', 0, 'b', 0}, 0, Blank, 2},
    // Short path against the first block.
    {"len 7, match at 7 (last short test)", Filled(7, 7), A, Blank, 7},
    {"len 7, sought byte only after the zero", Filled(7, 0), A, OnlyAt(0, A), 0},
    {"len 8, match at 8 (one block, offset reaches 0)", Filled(8, 8), A, Blank, 8},
    {"len 8, match at 1", Filled(8, 1), A, Blank, 1},
    // Overlapping and disjoint end-anchored blocks.
    {"len 9, match at 9 (second block at End - 8)", Filled(9, 9), A, Blank, 9},
    {"len 9, match at 2, inside the overlap", Filled(9, 2), A, Blank, 2},
    {"len 16, match at 9 (second block starts)", Filled(16, 9), A, Blank, 9},
    {"len 16, match at 16", Filled(16, 16), A, Blank, 16},
    {"len 17, match at 10", Filled(17, 10), A, Blank, 10},
    // Whole-word reads: matches past the last character are discarded.
    {"len 5, chr 0 (zero in word 1)", Filled(5, 0), 0, Blank, 0},
    {"len 5, sought byte only at End + 6 (word at P + 8)", Filled(5, 0), A, OnlyAt(5, A), 0},
    {"len 5, sought byte only at End + 2 (word 1)", Filled(5, 0), A, OnlyAt(1, A), 0},
    {"len 8, sought byte only in the word at P + 8", Filled(8, 0), A, OnlyAt(2, A), 0},
    {"len 6, match at 6 with the sought byte after it", Filled(6, 6), A, OnlyAt(0, A), 6},
    {"len 12, sought byte only after the zero (three words)", Filled(12, 0), A, OnlyAt(0, A), 0},
    {"len 12, match at 12 (byte 3 of word 2)", Filled(12, 12), A, Blank, 12},
    {"len 13, match at 13 (word 3, paired with the word at P + 16)", Filled(13, 13), A, OnlyAt(1, A), 13},
    // Locating the byte: neighbours that sit next to Chr in value.
    {"match in byte 3, byte 0 holds chr + 1", {A + 1, 'x', 'y', A}, A, Blank, 4},
    {"match in byte 3, byte 0 holds 0x00", {0x00, 'x', 'y', A}, A, Blank, 4},
    {"chr 1: byte 3 after bytes 02 00 00", {0x02, 0x00, 0x00, 0x01}, 0x01, Blank, 4},
    {"chr 0x80: byte 2 after bytes 81 7F", {0x81, 0x7F, 0x80, 0x80}, 0x80, Blank, 3},
    {"chr 0xFF: byte 1 of word 1", {0xFE, 0xFE, 0xFE, 0xFE, 0x00, 0xFF, 0xFF}, 0xFF, Blank, 6},
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

class IntegerAsmEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(IntegerAsmEdgeCase, EveryCopyAtEveryAlignment) {
  const EdgeCase& c = GetParam();
  StringLab lab;
  for (const IntegerGroup& g : Groups) {
    for (int alignment = 0; alignment < 16; ++alignment) {
      char* p = const_cast<char*>(lab.Place(c.chars, alignment, 0));
      std::memcpy(p + c.chars.size() + 1, c.afterZero.data(), c.afterZero.size());
      for (int copy = 0; copy < 4; ++copy) {
        for (uint32_t high : {0x00000000u, 0xFFFFFF00u, 0x5A5A5A00u}) {
          EXPECT_EQ(g.Copies[copy](high | c.chr, p), c.expected)
              << CopyName(g, copy) << ": " << c.what << ", P mod 16 = " << alignment << ", EAX high bits "
              << std::hex << high;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(IntegerAsm, IntegerAsmEdgeCase, ::testing::ValuesIn(EdgeCases));

}  // namespace
