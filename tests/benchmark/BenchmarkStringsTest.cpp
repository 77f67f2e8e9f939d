/*
 * Checks the 255 benchmark strings, held in one global set that is built again before each test.
 * Literal examples pin the form, a rule worked out here then covers every string with its stored
 * length and terminator, and the last test empties and refills the set.
 */
#include "benchmark/BenchmarkStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BenchmarkStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildBenchmarkStrings(); }
  // Numbers count from 1; at() throws on one outside the set.
  static std::string S(int i) { return std::string(BenchmarkStrings.at(i - 1).View()); }
};

TEST_F(BenchmarkStringsTest, HasExactlyTheFixedExamples) {
  ASSERT_EQ(BenchmarkStrings.size(), 255u);
  struct Case {
    int i;
    std::string text;
  } cases[] = {
      {1, "T"},
      {2, "ATX"},
      {3, "AATXX"},
      {17, std::string(16, 'A') + "T" + std::string(16, 'X')},
      {18, std::string(17, 'A') + "T"},
      {19, std::string(18, 'A') + "TX"},
      {255, std::string(254, 'A') + "T" + std::string(16, 'X')},
  };
  for (const Case& c : cases) EXPECT_EQ(S(c.i), c.text) << "S" << c.i;
  EXPECT_EQ(S(17).size(), 33u);
  EXPECT_EQ(S(255).size(), 271u);
}

TEST_F(BenchmarkStringsTest, EveryStringFollowsTheRuleAndIsACountedString) {
  for (int i = 1; i <= 255; ++i) {
    // The tail cycles through 0 to 16 X: 17 % 17 = 0 for string 18, 254 % 17 = 16 for string 255.
    const std::string expected = std::string(i - 1, 'A') + "T" + std::string((i - 1) % 17, 'X');
    ASSERT_EQ(S(i), expected) << "S" << i;
    const char* p = BenchmarkStrings[i - 1].Data();
    // Ends the test on null, since the next check reads the four bytes before the characters.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(p)[-1], static_cast<int32_t>(expected.size())) << "S" << i;
    EXPECT_EQ(p[expected.size()], '\0') << "S" << i;
  }
}

TEST_F(BenchmarkStringsTest, FifteenStringsHaveNoX) {
  std::vector<int> withoutX;
  for (int i = 1; i <= 255; ++i)
    if (S(i).find('X') == std::string::npos) withoutX.push_back(i);
  // One more than each multiple of 17, up to 1 + 14 x 17 = 239; the next, 256, lies past the set.
  EXPECT_EQ(withoutX, (std::vector<int>{1, 18, 35, 52, 69, 86, 103, 120, 137, 154, 171, 188, 205, 222, 239}));
}

TEST_F(BenchmarkStringsTest, ReleaseEmptiesTheSetAndBuildingAgainRestoresIt) {
  ReleaseBenchmarkStrings();
  EXPECT_TRUE(BenchmarkStrings.empty());
  ReleaseBenchmarkStrings();  // twice is harmless
  BuildBenchmarkStrings();
  ASSERT_EQ(BenchmarkStrings.size(), 255u);
  EXPECT_EQ(S(2), "ATX");
}

}  // namespace
