// The five MMX, SSE and SSE2 candidates: agreement with the plain scan, the
// bytes they may read, the registers and x87 state they leave, the placement
// of their four copies, and the corner cases of their block decoding.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "candidates/QzvGroups.h"
#include "candidates/WqbGroups.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "tests/support/CandidateGroups.h"
#include "tests/support/CandidateHarness.h"

namespace {

// The shared table's row with what the x87 check needs to know of the group.
struct VectorGroup : CandidateGroup {
  int longestByteOnly;  // longest string that runs without the vector unit
  bool usesMmx;         // the long path runs on MMX registers
};

const VectorGroup Groups[] = {
    {GroupNamed("CharPos_WQB_MMX_1"), 8, true},  {GroupNamed("CharPos_WQB_SSE_1"), 8, true},
    {GroupNamed("CharPos_WQB_SSE2_1"), 15, false}, {GroupNamed("CharPos_QZV_MMX_1"), 7, true},
    {GroupNamed("CharPos_QZV_SSE_1"), 7, true},
};

void PrintTo(const VectorGroup& g, std::ostream* os) { PrintTo(static_cast<const CandidateGroup&>(g), os); }

class VectorGroupTest : public ::testing::TestWithParam<VectorGroup> {};

TEST_P(VectorGroupTest, EveryCopyAgreesWithReference) { ExpectEveryCopyAgreesWithReference(GetParam()); }

TEST_P(VectorGroupTest, EveryCopyReadsOnlyTheLengthFieldAndTheCharacters) {
  ExpectEveryCopyReadsStayInside(GetParam());
}

TEST_P(VectorGroupTest, EveryCopyKeepsTheRegisterContractAndEmptiesTheX87Stack) {
  ExpectEveryCopyKeepsRegisterContract(GetParam());
}

TEST_P(VectorGroupTest, CopiesSitAtTheirEntryOffsets) { ExpectCopiesAtTheirEntryOffsets(GetParam()); }

// Several matches inside one 8-character block, in every combination of
// pair states the packed decoding distinguishes (only the lower byte, only
// the upper, both) and with the first match in each of the eight places.
// The block is moved through the string by a prefix and followed by a
// suffix, so it lands in the first, an aligned, and the overlapping last
// block, and in the byte tests; '*' is the sought character.
struct BlockPattern {
  const char* bytes;
  int first;  // 1-based place of the first '*'
};

const BlockPattern Patterns[] = {
    {"********", 1}, {".*******", 2}, {".*.**...", 2}, {"..**.*.*", 3}, {"...*.**.", 4},
    {"....**.*", 5}, {".....*.*", 6}, {"......**", 7}, {".......*", 8},
};

TEST_P(VectorGroupTest, SeveralMatchesInOneBlockGiveTheFirst) {
  const VectorGroup& g = GetParam();
  StringLab lab;
  int failures = 0;
  // 0x80 and 0xFF are the characters whose compare results look like the
  // pack's saturation values; the fillers differ from them in one bit.
  for (uint8_t chr : {uint8_t{0x80}, uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x00}}) {
    for (uint8_t filler : {uint8_t(chr ^ 0x80), uint8_t(chr ^ 0x01), uint8_t(chr ^ 0xFF)}) {
      for (const BlockPattern& pattern : Patterns) {
        for (int prefix = 0; prefix <= 24; ++prefix) {
          for (int suffix = 0; suffix <= 9; ++suffix) {
            std::vector<uint8_t> s(prefix, filler);
            for (const char* c = pattern.bytes; *c; ++c) s.push_back(*c == '*' ? chr : filler);
            s.insert(s.end(), suffix, filler);
            for (int alignment = 0; alignment < 16; ++alignment) {
              const char* p = lab.Place(s, alignment, chr);
              for (int copy = 0; copy < 4; ++copy) {
                const int32_t got = g.Copies[copy](chr | 0x5A5A5A00u, p);
                if (got != prefix + pattern.first && failures++ < 5)
                  ADD_FAILURE() << CopyName(g, copy) << ": chr " << int(chr) << " filler " << int(filler)
                                << " pattern " << pattern.bytes << " prefix " << prefix << " suffix " << suffix
                                << " P mod 16 " << alignment << " -> " << got << ", expected "
                                << prefix + pattern.first;
              }
            }
          }
        }
      }
    }
  }
}

// A fault inside a candidate (characters running into an unreadable page)
// must come back as an exception that unwinds through the candidate's frame,
// whatever it has pushed at that point: in the byte tests, the first block,
// the block loops and the tails.
TEST_P(VectorGroupTest, FaultInsideUnwindsThroughIt) {
  const VectorGroup& g = GetParam();
  struct Case {
    int32_t len;
    int readable;  // characters before the unreadable page
  };
  for (const Case c : {Case{5, 0}, Case{5, 3}, Case{12, 9}, Case{20, 17}, Case{200, 0}, Case{200, 13},
                       Case{200, 40}, Case{200, 99}})
    ExpectEveryCopyFaultsAtThePageEnd(g, c.len, c.readable);
  ExpectKeepsRegisterContract(g.Copies[0], g.Name);
}

INSTANTIATE_TEST_SUITE_P(Groups, VectorGroupTest, ::testing::ValuesIn(Groups),
                         [](const ::testing::TestParamInfo<VectorGroup>& info) { return std::string(info.param.Name); });

// The SSE candidates are their MMX twins with other instructions, so they must
// give the same result on any input; random strings over a three-letter
// alphabet give many matches, runs and near misses.
TEST(VectorTwins, SseTwinsAgreeWithTheirMmxTwins) {
  const std::pair<const VectorGroup*, const VectorGroup*> twins[] = {{&Groups[0], &Groups[1]},
                                                                     {&Groups[3], &Groups[4]}};
  std::mt19937 random(20240611u);
  StringLab lab;
  int failures = 0;
  for (int round = 0; round < 40000 && failures < 5; ++round) {
    const int len = std::uniform_int_distribution<int>(0, 90)(random);
    const uint8_t chr = static_cast<uint8_t>(random());
    const uint8_t alphabet[3] = {chr, static_cast<uint8_t>(chr ^ 1), static_cast<uint8_t>(chr ^ 0x80)};
    // Mostly non-matching bytes, so that the first match falls anywhere.
    std::vector<uint8_t> s(len);
    for (uint8_t& c : s) c = alphabet[random() % 16 == 0 ? 0 : 1 + random() % 2];
    const char* p = lab.Place(s, static_cast<int>(random() % 16), alphabet[random() % 3]);
    const uint32_t eax = chr | (static_cast<uint32_t>(random()) & 0xFFFFFF00u);
    for (const auto& [mmx, sse] : twins) {
      const int32_t want = mmx->Copies[0](eax, p);
      EXPECT_EQ(want, ReferenceCharPos(chr, p)) << mmx->Name << " len " << len;
      for (int copy = 0; copy < 4; ++copy) {
        const int32_t got = sse->Copies[copy](eax, p);
        if (got != want && failures++ < 5)
          ADD_FAILURE() << CopyName(*sse, copy) << " gave " << got << " where " << mmx->Name << " gave " << want
                        << " (len " << len << ", chr " << int(chr) << ")";
      }
    }
  }
}

// Calls `f` with a value on the x87 stack and pops it again afterwards.
// The x87 exceptions are masked, so a value lost to MMX use comes back as
// a NaN instead of raising.
int32_t CallAroundX87Value(CharPosFunction f, uint32_t chr, const char* p, double value, double* after) {
  X87ControlWordScope masked(DefaultControlWord);
  uint32_t eax = chr;
  const char* edx = p;
  asm volatile(
      "fldl %[value]\n\t"
      "call *%[f]\n\t"
      "fstpl %[after]\n\t"
      "fnclex"
      : "+a"(eax), "+d"(edx), [after] "=m"(*after)
      : [f] "S"(f), [value] "m"(value)
      // The build generates no MMX or SSE code of its own, so those
      // registers hold nothing of the compiler's and need no clobbers.
      : "ecx", "cc", "memory");
  return static_cast<int32_t>(eax);
}

// The byte tests of short strings execute no MMX instruction (and so no
// EMMS): a value the caller keeps on the x87 stack survives them. From the
// first length that takes the MMX path on, EMMS empties the stack, which
// the value does not survive; the SSE2 candidate never touches it.
TEST(VectorX87, ShortStringsAndTheSse2CandidateLeaveTheX87StackAlone) {
  StringLab lab;
  for (const VectorGroup& g : Groups) {
    for (int len = 1; len <= 40; ++len) {
      std::vector<uint8_t> s(len, 'm');
      s[len - 1] = 'k';
      const char* p = lab.Place(s, len & 15, 'k');
      double after = 0;
      const int32_t got = CallAroundX87Value(g.Copies[len & 3], 'k', p, M_PI, &after);
      EXPECT_EQ(got, len) << g.Name << " len " << len;
      const bool keeps = !g.usesMmx || len <= g.longestByteOnly;
      if (keeps)
        EXPECT_EQ(after, M_PI) << g.Name << " len " << len << " disturbed the x87 stack";
      else
        EXPECT_TRUE(std::isnan(after)) << g.Name << " len " << len << " did not run the MMX path";
    }
  }
}

// Loads eight values with all exceptions masked and reports whether the
// stack overflowed (invalid operation with the stack-fault flag), then
// leaves the x87 unit empty and clean.
bool EightLoadsOverflow() {
  X87ControlWordScope masked(DefaultControlWord);
  uint16_t status;
  asm volatile(
      "fnclex\n\t"
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
      "fnstsw %0\n\t"
      "fninit"
      : "=m"(status)
      :
      : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return (status & 0x41) == 0x41;
}

TEST(VectorX87, EightLoadsCheckNoticesMmxStateLeftSet) {
  asm volatile("movd %%eax, %%mm0" : : "a"(0));
  EXPECT_TRUE(EightLoadsOverflow());
  EXPECT_FALSE(EightLoadsOverflow());
}

TEST(VectorX87, AfterAnyCallTheX87UnitTakesEightLoads) {
  StringLab lab;
  for (const VectorGroup& g : Groups) {
    for (int copy = 0; copy < 4; ++copy) {
      for (int len : {0, 7, 8, 9, 16, 17, 33, 64}) {
        for (bool found : {false, true}) {
          std::vector<uint8_t> s(len, 'e');
          if (found && len > 0) s[len / 2] = 'f';
          const int32_t got = g.Copies[copy]('f', lab.Place(s, copy * 5, 'f'));
          EXPECT_EQ(got, found && len > 0 ? len / 2 + 1 : 0) << CopyName(g, copy) << " len " << len;
          EXPECT_FALSE(EightLoadsOverflow()) << CopyName(g, copy) << " len " << len << " found " << found;
        }
      }
    }
  }
}

}  // namespace
