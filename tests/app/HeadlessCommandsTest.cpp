#include "app/HeadlessCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "tests/support/AddedCandidateRows.h"

namespace {

const std::string Objects = OWNCANDIDATES_DIR;

struct MatchCase {
  std::vector<std::string> Patterns;
  std::vector<int> Rows;
};

class RowsMatchingPatterns : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RowsMatchingPatterns, InListOrderEachOnce) {
  AddedCandidateRows added({Objects + "/libseveral.so"});
  EXPECT_EQ(RowsMatching(GetParam().Patterns), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowsMatchingPatterns,
                         ::testing::Values(MatchCase{{"CharPos_Alpha"}, {80}},
                                           MatchCase{{"CharPos_Zeta", "CharPos_Alpha"}, {80, 82}},
                                           MatchCase{{"CharPos_?eta"}, {81, 82}},
                                           MatchCase{{"CharPos_QZV_Hll_1_[ac]", "*_Hll_1_a"}, {0, 2, 16, 20, 52}},
                                           MatchCase{{"*a", "CharPos_Alpha"}, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36,
                                                                              40, 44, 48, 52, 56, 60, 64, 68, 72,
                                                                              76, 80, 81, 82}}));

TEST(RowsMatching, APatternThatMatchesNothingIsBadUsage) {
  try {
    RowsMatching({"CharPos_*", "CharPos_Mine*"});
    ADD_FAILURE() << "accepted";
  } catch (const ELongOptionUsage& e) {
    EXPECT_STREQ(e.what(), "no candidate matches the pattern 'CharPos_Mine*' (see charpos --list)");
  }
}

TEST(ListCommand, OneTabSeparatedLinePerRowWithItsSource) {
  const std::string file = Objects + "/examples/libexample_asm.so";
  AddedCandidateRows added({file});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(RunListCommand(out), 0);
  std::rewind(out);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
  std::fclose(out);
  ASSERT_EQ(lines.size(), 81u);
  const std::string first = AddressText(CandidateTable[0].Entry);
  EXPECT_EQ(lines[0], "1\tCharPos_QZV_Hll_1_a\t" + first + "\t" + first.back() + "\tCharPos_QZV_Hll_1\n");
  const std::string last = AddressText(CandidateRowAt(80).Entry);
  EXPECT_EQ(lines[80], "81\tCharPos_Example_Asm_1\t" + last + "\t" + last.back() + "\t" + file + "\n");
}

}  // namespace
