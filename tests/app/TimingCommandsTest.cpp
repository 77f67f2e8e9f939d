// The lines --bench and --compare print: the columns a script reads by name,
// the figures in them, and the empty columns of a candidate that failed.
#include "app/TimingCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

TEST(BenchLines, ColumnsInTheirOrder) {
  EXPECT_EQ(Fields(BenchHeaderLine()),
            (std::vector<std::string>{"name", "alignment", "value_median", "value_min", "value_max", "value_spread_pct",
                                      "stable_median", "stable_min", "stable_max", "stable_spread_pct", "runs"}));
  EXPECT_EQ(Fields(CompareHeaderLine()),
            (std::vector<std::string>{"a", "b", "ratio", "ci_low", "ci_high", "verdict", "rounds"}));
}

TEST(BenchLines, MedianEndsAndRunSpreadOfEachFigure) {
  struct Case {
    std::vector<double> values, stables;
    const char* line;
  } cases[] = {
      {{200, 100, 150}, {60, 61, 60.5}, "CharPos_X\t4\t150.00\t100.00\t200.00\t66.67\t60.50\t60.00\t61.00\t1.65\t3"},
      // An even count: the median is the mean of the middle two.
      {{10, 30, 20, 40}, {5, 5, 5, 5}, "CharPos_X\t4\t25.00\t10.00\t40.00\t120.00\t5.00\t5.00\t5.00\t0.00\t4"},
      {{1234567.125, 1234567.125}, {0.004, 0.006}, "CharPos_X\t4\t1234567.12\t1234567.12\t1234567.12\t0.00\t0.01\t0.00\t0.01\t40.00\t2"},
  };
  for (const Case& c : cases) EXPECT_EQ(BenchResultLine("CharPos_X", "4", c.values, c.stables), c.line);
}

TEST(BenchLines, AFailedCandidateKeepsNameAndAlignmentOnly) {
  const std::string line = BenchResultLine("CharPos_Broken", "c", {}, {});
  EXPECT_EQ(line, "CharPos_Broken\tc\t\t\t\t\t\t\t\t\t");
  EXPECT_EQ(Fields(line).size(), Fields(BenchHeaderLine()).size());
}

TEST(CompareLines, RatioAndIntervalWithFourDecimals) {
  const ExportComparison c{"CharPos_A", "CharPos_B", 1.04349957, 0.98995749, 1.0999375, "no difference found (\u00b1 5.5 %)", 2};
  EXPECT_EQ(CompareResultLine("CharPos_A", "CharPos_B", &c),
            "CharPos_A\tCharPos_B\t1.0435\t0.9900\t1.0999\tno difference found (\u00b1 5.5 %)\t2");
  const std::string failed = CompareResultLine("CharPos_A", "CharPos_B", nullptr);
  EXPECT_EQ(failed, "CharPos_A\tCharPos_B\t\t\t\t\t");
  EXPECT_EQ(Fields(failed).size(), Fields(CompareHeaderLine()).size());
}

}  // namespace
