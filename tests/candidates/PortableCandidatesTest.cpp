// The portable candidates (the Hll and HLL groups of every unit): the
// shared sweeps on one copy each, a cheaper sweep on all four copies, their
// entry offsets, and the group-specific cases the sweeps do not pin down.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "candidates/NoxGroups.h"
#include "candidates/KyYxtuTzGroups.h"
#include "candidates/VxnGroups.h"
#include "candidates/WqbGroups.h"
#include "platform/FaultGuard.h"
#include "tests/support/CandidateGroups.h"
#include "tests/support/CandidateHarness.h"

namespace {

using PortableGroup = CandidateGroup;

const std::vector<CandidateGroup> Groups = GroupsOfKind({GroupKind::Portable});

class PortableCandidate : public ::testing::TestWithParam<PortableGroup> {};

std::string GroupName(const ::testing::TestParamInfo<PortableGroup>& info) { return info.param.Name; }

TEST_P(PortableCandidate, AgreesWithReference) {
  ExpectAgreesWithReference(GetParam().Copies[0], GetParam().Name);
}

TEST_P(PortableCandidate, ReadsNoFurtherThanItsLimit) {
  ExpectReadsStayInside(GetParam().Copies[0], GetParam().Name, GetParam().ReadAllowance);
}

TEST_P(PortableCandidate, KeepsRegisterContract) {
  ExpectKeepsRegisterContract(GetParam().Copies[0], GetParam().Name);
}

// The copies are the same code at other addresses; a short sweep on each
// catches a copy that was built from something else or placed wrongly.
TEST_P(PortableCandidate, EveryCopyAgreesAndSitsAtItsOffset) {
  const PortableGroup& g = GetParam();
  for (int copy = 0; copy < 4; ++copy) {
    const std::string name = std::string(g.Name) + "_" + char('a' + copy);
    EXPECT_EQ(static_cast<int>(reinterpret_cast<uintptr_t>(g.Copies[copy]) & 15), g.EntryOffsets[copy]) << name;
    ExpectAgreesWithReference(g.Copies[copy], name, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Portable, PortableCandidate, ::testing::ValuesIn(Groups), GroupName);

// Inputs chosen for one group's particular path; the expected value is what
// the plain definition gives.
struct EdgeCase {
  const char* why;
  CharPosFunction f;
  std::vector<uint8_t> chars;
  uint8_t chr;
  uint8_t slack;  // the six bytes after the terminating zero
  int32_t expected;
};

TEST(PortableEdgeCases, Table) {
  const std::vector<uint8_t> abcde = {'a', 'b', 'c', 'd', 'e'};
  const EdgeCase cases[] = {
      // The loop stops on the terminating zero (position 3); the retest finds
      // it again and the length check discards it.
      {"KY Chr 0, Len 2 stops on the terminator", CharPos_KY_Hll_1_a, {'a', 'b'}, 0, 0, 0},
      {"KY Chr 0, Len 2, other bytes after the terminator", CharPos_KY_Hll_1_a, {'a', 'b'}, 0, 0x55, 0},
      // Len 2, no match: the second pass is never run but its four
      // characters (up to End + 5) are retested; the character sits there.
      {"KY match only in the slack", CharPos_KY_Hll_1_a, {'a', 'b'}, 'z', 'z', 0},
      {"KY match at Len = I after the bound", CharPos_KY_Hll_1_a, {'a', 'b', 'c', 'd', 'z'}, 'z', 'z', 5},
      // The second pass starts at character 5 and meets the terminator at Q + 1.
      {"Tz Chr 0, Len 5 finds the terminator at Q + 1", CharPos_Tz_HLL_2_a, abcde, 0, 0, 0},
      {"Tz match in the slack at Q + 3", CharPos_Tz_HLL_2_a, abcde, 'z', 'z', 0},
      {"Tz match at Q, the last character", CharPos_Tz_HLL_2_a, {'a', 'b', 'c', 'd', 'z'}, 'z', 'z', 5},
  };
  StringLab lab;
  for (const EdgeCase& c : cases) {
    for (int alignment : {0, 1, 3}) {
      const char* p = lab.Place(c.chars, alignment, c.slack);
      EXPECT_EQ(c.f(c.chr, p), c.expected) << c.why << ", P mod 16 = " << alignment;
    }
  }
}

// The two groups that read past the terminating zero do read that far: with
// the byte just before their furthest one as the last readable byte, the
// short string that sends them furthest faults.
TEST(PortableEdgeCases, ReadsReachTheirStatedLimit) {
  InstallFaultHandlers();
  GuardedStrings guarded;
  struct Reach {
    const char* why;
    CharPosFunction f;
    std::vector<uint8_t> chars;
    int furthest;
  };
  const Reach reaches[] = {
      {"KY Len 2 retests characters 5..8", CharPos_KY_Hll_1_a, {'a', 'b'}, 5},
      {"Tz Len 1 tests three bytes after the last character", CharPos_Tz_HLL_2_a, {'a'}, 2},
      {"Tz Len 5 starts a pass at the last character", CharPos_Tz_HLL_2_a, {'a', 'b', 'c', 'd', 'e'}, 2},
  };
  for (const Reach& r : reaches) {
    const char* p = guarded.EndingAt(r.chars, r.furthest - 1);
    bool faulted = false;
    try {
      RunGuarded([&] { return r.f('z', p); });
    } catch (const EProcessorFault&) {
      faulted = true;
    }
    EXPECT_TRUE(faulted) << r.why;
    EXPECT_EQ(r.f('z', guarded.EndingAt(r.chars, r.furthest)), 0) << r.why;
  }
}

// Four-bytes-at-a-time search: the bytes around the match are mixed near
// misses of the character (differing in the lowest bit, the top bit, by one
// either way, or the extreme values), so that a borrow out of the matching
// byte or into it would show up as a wrong position. Every match position,
// every P mod 4, and lengths across the 24/25 switch between the byte path
// and the word path of Nox_Hll_2.
TEST(PortableEdgeCases, WordTestsReportTheFirstMatchAmongNearMisses) {
  StringLab lab;
  int failures = 0;
  for (CharPosFunction f : {CharPos_Nox_Hll_1_a, CharPos_Nox_Hll_2_a}) {
    for (int chr : {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x41}) {
      const uint8_t c = static_cast<uint8_t>(chr);
      const uint8_t nearMisses[] = {static_cast<uint8_t>(c - 1), static_cast<uint8_t>(c + 1),
                                    static_cast<uint8_t>(c ^ 1),  static_cast<uint8_t>(c ^ 0x80),
                                    0x00, 0x01, 0x80, 0xFF};
      std::vector<uint8_t> near;
      for (uint8_t n : nearMisses)
        if (n != c) near.push_back(n);
      for (int len = 1; len <= 44 && failures < 5; ++len) {
        for (int phase = 0; phase < static_cast<int>(near.size()); ++phase) {
          std::vector<uint8_t> s(len);
          for (int k = 0; k < len; ++k) s[k] = near[(k + phase) % near.size()];
          for (int alignment = 0; alignment < 4; ++alignment) {
            for (int pos = 0; pos <= len; ++pos) {
              std::vector<uint8_t> t = s;
              if (pos > 0) t[pos - 1] = c;
              const char* p = lab.Place(t, alignment, c);
              const int32_t got = f(c, p);
              if (got != pos && failures++ < 5)
                ADD_FAILURE() << (f == CharPos_Nox_Hll_1_a ? "Nox_Hll_1" : "Nox_Hll_2") << " chr " << chr
                              << " len " << len << " phase " << phase << " P mod 4 " << alignment << " match "
                              << pos << " -> " << got;
            }
          }
        }
      }
    }
  }
}

}  // namespace
