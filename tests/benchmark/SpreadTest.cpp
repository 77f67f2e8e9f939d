/*
 * Checks how far apart two benchmark values in the report pane lie, as a percentage of their mean.
 * Each form test fills the pane with tab-separated lines, calls an update method and reads the
 * edit fields back. UpdateRunSpread compares lines that carry the same name, while
 * UpdateAlignmentSpread also compares different copies of one algorithm. Both take their numbers
 * from the text after a line's last tab, cut to five characters, and the last tests check that
 * parsing and the percentage formula directly.
 */
#include "benchmark/Spread.h"

#include <gtest/gtest.h>

#include "report/NumberText.h"
#include "report/PaneText.h"
#include "tests/benchmark/FixtureCandidates.h"

namespace {

// The three names differ only in the final copy letter, so to the alignment spread they are copies
// of one algorithm, but to the run spread they are three separate names.
const std::string A = "CharPos_QZV_Hll_1_a";
const std::string B = "CharPos_QZV_Hll_1_b";
const std::string C = "CharPos_QZV_Hll_1_c";

// The middle field is a fixed alignment digit; the spreads read only the name and the value.
std::string Line(const std::string& name, const std::string& value) { return name + "\t4\t" + value; }

class SpreadTest : public ::testing::Test {
 protected:
  // Expected texts such as "3.9" need a fixed separator whatever the locale. The override is set
  // through a free function and not on the form, so it has to be undone after each test.
  void SetUp() override { OverrideDecimalSeparator('.'); }
  void TearDown() override { OverrideDecimalSeparator(0); }
  TMainForm form;
};

// The colour follows the unrounded percentage, not the text shown: 98 and 100 give 2 * 100 / 99 =
// 2.02, which prints as 2.0 but is already yellow.
TEST_F(SpreadTest, RunSpreadOfTwoRunsWithItsColour) {
  struct Case {
    const char* first;
    const char* second;
    const char* percent;
    TColor color;
  } cases[] = {
      {"100", "104", "3.9", clYellow}, {"100", "102", "2.0", clGreen}, {"100", "106", "5.8", clRed},
      {"100", "100", "0.0", clGreen},  {"105", "100", "4.9", clYellow}, {"123456", "12345", "0.0", clGreen},
      // On the limits: exactly 2 % is still green and exactly 5 % still
      // yellow; just above each, the text still reads 2.0 or 5.0.
      {"99", "101", "2.0", clGreen},   {"98", "100", "2.0", clYellow},  {"195", "205", "5.0", clYellow},
      {"97", "102", "5.0", clRed},
  };
  for (const Case& c : cases) {
    FillPane(form, {Line(A, c.first), Line(A, c.second)});
    form.UpdateRunSpread();
    EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), c.percent) << c.first << "/" << c.second;
    EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), c.color) << c.first << "/" << c.second;
    // The fields keep the order of the lines, not of size: 105 before 100 stays that way. The cut
    // to five characters also makes 123456 and 12345 equal, hence their 0.0.
    EXPECT_EQ(form.SpreadBench1Edit.Text(), std::string(c.first).substr(0, 5));
    EXPECT_EQ(form.SpreadBench2Edit.Text(), std::string(c.second).substr(0, 5));
    EXPECT_EQ(form.FunctionNameEdit.Text(), A);
  }
}

// 10 / 105 and 20 / 210 are the same ratio, so this is a true tie and only the order of visiting
// decides it.
TEST_F(SpreadTest, RunSpreadShowsTheLargestAndTheLastOfEqualOnes) {
  // Pairs of the first name: 100/110 (9.5), of the second: 200/220 (9.5),
  // visited later, and 220/200 later still; the other pairs are smaller.
  FillPane(form, {Line(A, "100"), Line(B, "200"), Line(A, "110"), Line(B, "220"), Line(A, "105")});
  form.UpdateRunSpread();
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "9.5");
  EXPECT_EQ(form.FunctionNameEdit.Text(), B);
  EXPECT_EQ(form.SpreadBench1Edit.Text(), "200");
  EXPECT_EQ(form.SpreadBench2Edit.Text(), "220");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clRed);
}

// The values differ widely, so pairing lines across names would show a large percentage here.
TEST_F(SpreadTest, RunSpreadEmptiesItsFieldsWhenNoNameRepeats) {
  form.SpreadBench1Edit.SetText("old");
  form.SpreadBenchPercentageEdit.SetText("7.0");
  form.SpreadBenchPercentageEdit.SetColor(clRed);
  FillPane(form, {Line(A, "100"), Line(B, "300"), Line(C, "200")});
  form.UpdateRunSpread();
  for (const TEdit* edit : {&form.SpreadBench1Edit, &form.SpreadBench2Edit, &form.SpreadBenchPercentageEdit, &form.FunctionNameEdit})
    EXPECT_EQ(edit->Text(), "") << edit->Name;
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clInfoBk);
}

// With fewer than two lines both updates leave old results standing; from two lines on, finding no
// pair empties the fields instead.
TEST_F(SpreadTest, FewerThanTwoLinesLeaveEveryFieldAlone) {
  form.SpreadBenchPercentageEdit.SetText("7.0");
  form.SpreadBenchPercentageEdit.SetColor(clRed);
  form.AlignMaxSpreadBenchPercentageEdit.SetText("3.0");
  for (const std::vector<std::string>& lines : {std::vector<std::string>{}, {Line(A, "100")}}) {
    FillPane(form, lines);
    form.UpdateRunSpread();
    form.UpdateAlignmentSpread();
    EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "7.0");
    EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clRed);
    EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "3.0");
  }
}

// A/B and B/C both give 9.5. The earlier pair wins here, the opposite of the run spread's rule for
// ties.
TEST_F(SpreadTest, AlignmentSpreadShowsTheFirstOfTheLargest) {
  FillPane(form, {Line(A, "100"), Line(B, "110"), Line(C, "100")});
  form.UpdateAlignmentSpread();
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "9.5");
  EXPECT_EQ(form.AlignFunctionName1Edit.Text(), A);
  EXPECT_EQ(form.AlignFunctionName2Edit.Text(), B);
  EXPECT_EQ(form.AlignSpreadBench1Edit.Text(), "100");
  EXPECT_EQ(form.AlignSpreadBench2Edit.Text(), "110");
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Color(), clInfoBk);  // no colours here
}

// Only a spread above zero fills the fields, so equal copies show nothing, whereas the run spread
// shows 0.0 for equal runs.
TEST_F(SpreadTest, AlignmentSpreadPairsOnlyCopiesOfOneAlgorithm) {
  struct Case {
    std::vector<std::string> lines;
    const char* percent;  // "" when no pair may fill the fields
  } cases[] = {
      {{Line(A, "9999"), Line(B, "300")}, "188.3"},                          // a failure against a value
      {{Line(A, "100"), Line(A, "104")}, "3.9"},                             // same copy twice
      {{Line(A, "100"), Line("CharPos_QZV_Hll_2_b", "200")}, ""},            // other algorithm
      {{Line(A, "100"), Line("CharPos_QZV_Hll_1_e", "200")}, ""},            // not a copy letter
      {{Line(A, "100"), Line(B, "100"), Line(C, "100")}, ""},                // all equal
      {{Line(A, "Passed"), Line(B, "Passed")}, ""},                          // 0 and 0: skipped
      {{Line(A, "Passed"), Line(B, "200")}, "200.0"},                        // a verdict counts 0
      {{"CharPos_QZV_Hll_1_a\tPassed", Line(B, "100"), Line(C, "123456")}, "200.0"},
  };
  for (const Case& c : cases) {
    // The old text proves that a case without a pair really clears the field.
    form.AlignMaxSpreadBenchPercentageEdit.SetText("old");
    FillPane(form, c.lines);
    ASSERT_NO_THROW(form.UpdateAlignmentSpread()) << c.lines[1];
    EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), c.percent) << c.lines[0] << " / " << c.lines[1];
    if (*c.percent == 0) {
      EXPECT_EQ(form.AlignFunctionName1Edit.Text(), "");
      EXPECT_EQ(form.AlignSpreadBench1Edit.Text(), "");
    }
  }
}

// The cut comes before the conversion, so an exponent is lost and 1.2345679E+8 counts as 1.234.
// Text that is no number counts as 0.
TEST_F(SpreadTest, ValueTextIsAtMostFiveCharactersAfterTheLastTab) {
  struct Case {
    const char* line;
    const char* text;
    double value;
  } cases[] = {
      {"x\t4\t123456", "12345", 12345}, {"x\t4\t412", "412", 412}, {"x\tPassed", "Passe", 0},
      {"x\tException\t9999", "9999", 9999}, {"x\t4\t", "", 0},   {"no tab", "no ta", 0},
      {"x\t4\t1.2345679E+8", "1.234", 1.234},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpreadValueText(c.line), c.text) << c.line;
    EXPECT_DOUBLE_EQ(SpreadValue(SpreadValueText(c.line)), c.value) << c.line;
  }
}

// Two zeros have a mean of zero, which cannot be divided by, so the result is empty rather than 0.
// Both verdicts read as 0, and the pair is passed over.
TEST_F(SpreadTest, TwoZerosHaveNoSpreadAndTwoRunsOfZeroShowNothing) {
  EXPECT_FALSE(SpreadPercent(0, 0).has_value());
  EXPECT_DOUBLE_EQ(*SpreadPercent(100, 104), 4 * 100 / 102.0);
  FillPane(form, {"CharPos_QZV_Hll_1_a\tPassed", "CharPos_QZV_Hll_1_a\tFailed"});
  ASSERT_NO_THROW(form.UpdateRunSpread());
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "");
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Color(), clInfoBk);
}

TEST_F(SpreadTest, PercentagesUseTheLocaleSeparator) {
  OverrideDecimalSeparator(',');
  // The 104 and 110 lines are only 5.6 apart, so 100 against 110 decides the alignment figure.
  FillPane(form, {Line(A, "100"), Line(A, "104"), Line(B, "110")});
  form.UpdateRunSpread();
  form.UpdateAlignmentSpread();
  EXPECT_EQ(form.SpreadBenchPercentageEdit.Text(), "3,9");
  EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Text(), "9,5");
}

}  // namespace
