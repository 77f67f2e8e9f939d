#include "app/CandidateRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Failure.h"
#include "tests/support/CandidateHarness.h"

namespace {

// Group order and entry offsets modulo 16 of copies a..d, as the product
// defines them: reports show the last digit of every entry address.
struct GroupRow {
  const char* group;
  int offsets[4];
  int pastEnd;  // furthest byte read after End (-1: never reads the terminator)
};
constexpr GroupRow Groups[] = {
    {"CharPos_QZV_Hll_1", {12, 4, 12, 4}, -1},   {"CharPos_YXTU_IA32_1", {4, 0, 12, 8}, -1},
    {"CharPos_WQB_MMX_1", {0, 12, 8, 4}, -1},    {"CharPos_WQB_SSE_1", {0, 4, 8, 12}, -1},
    {"CharPos_KY_Hll_1", {8, 8, 8, 8}, 5},       {"CharPos_WQB_Hll_1", {8, 0, 8, 0}, -1},
    {"CharPos_Tz_HLL_2", {4, 8, 0, 4}, 2},       {"CharPos_WQB_SSE2_1", {0, 4, 8, 12}, -1},
    {"CharPos_QZV_MMX_1", {8, 0, 12, 4}, -1},    {"CharPos_QZV_SSE_1", {12, 0, 4, 8}, -1},
    {"CharPos_WQB_Hll_2", {4, 12, 4, 12}, -1},   {"CharPos_VXN_Hll_3", {12, 8, 12, 0}, -1},
    {"CharPos_WQB_IA32_1", {4, 8, 12, 0}, -1},   {"CharPos_Nox_Hll_1", {12, 12, 12, 12}, -1},
    {"CharPos_Nox_Hll_2", {12, 12, 12, 12}, -1}, {"CharPos_Nox_IA32_1", {8, 12, 0, 4}, 6},
    {"CharPos_VXN_Hll_5", {12, 8, 4, 0}, -1},    {"CharPos_VXN_Hll_6", {12, 8, 4, 0}, -1},
    {"CharPos_VXN_Hll_7", {12, 0, 4, 8}, -1},    {"CharPos_VXN_Hll_9", {12, 8, 4, 0}, -1},
};

TEST(CandidateTable, NamesOrderLettersAndEntryOffsets) {
  std::set<CharPosFunction> entries;
  for (int g = 0; g < 20; ++g) {
    for (int k = 0; k < 4; ++k) {
      const CandidateEntry& row = CandidateTable[4 * g + k];
      const char letter = static_cast<char>('a' + k);
      EXPECT_EQ(std::string(row.Name), std::string(Groups[g].group) + "_" + letter) << 4 * g + k;
      EXPECT_EQ(row.CopyLetter, letter);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(row.Entry) % 16, static_cast<uintptr_t>(Groups[g].offsets[k]))
          << row.Name;
      entries.insert(row.Entry);
    }
  }
  EXPECT_EQ(entries.size(), 80u) << "every copy has its own entry point";
}

TEST(CandidateTable, SelectionFollowsTheIndexAndRefusesOthers) {
  SelectCandidate(28);
  EXPECT_EQ(CurrentCandidate, CandidateTable[28].Entry);
  EXPECT_STREQ(CandidateTable[28].Name, "CharPos_WQB_SSE2_1_a");
  SelectCandidate(79);
  EXPECT_STREQ(CandidateTable[79].Name, "CharPos_VXN_Hll_9_d");
  for (int bad : {-1, 80, 1000}) {
    try {
      SelectCandidate(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EFailure& e) {
      EXPECT_STREQ(e.what(), "Invalid function");
    }
    EXPECT_EQ(CurrentCandidate, CandidateTable[79].Entry) << "unchanged after " << bad;
  }
  SelectCandidate(0);
}

TEST(AddressText, EightUpperCaseDigits) {
  EXPECT_EQ(AddressText(reinterpret_cast<CharPosFunction>(uintptr_t{0x0804A1BC})), "0804A1BC");
  EXPECT_EQ(AddressText(reinterpret_cast<CharPosFunction>(uintptr_t{0xF})), "0000000F");
}

// Every copy of every group, through the table: same answers as the reference,
// reads inside the allowed bytes, registers and x87 state as the contract says.
class EveryCandidate : public ::testing::TestWithParam<int> {};

TEST_P(EveryCandidate, KeepsTheContract) {
  const CandidateEntry& row = CandidateTable[GetParam()];
  ExpectAgreesWithReference(row.Entry, row.Name, row.CopyLetter == 'a' ? 300 : 80);
  ExpectReadsStayInside(row.Entry, row.Name, Groups[GetParam() / 4].pastEnd);
  ExpectKeepsRegisterContract(row.Entry, row.Name);
}

INSTANTIATE_TEST_SUITE_P(AllEighty, EveryCandidate, ::testing::Range(0, 80),
                         [](const ::testing::TestParamInfo<int>& info) { return CandidateTable[info.param].Name; });

}  // namespace
