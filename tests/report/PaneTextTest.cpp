// How the pane's lines are read back by their text for the alignment spread
// and for Save and Print.
#include "report/PaneText.h"

#include <gtest/gtest.h>

namespace {

TEST(PaneText, AlignmentCopiesDifferAtMostInTheCopyLetter) {
  const struct {
    const char* upper;
    const char* lower;
    bool copies;
  } cases[] = {
      {"CharPos_WQB_SSE2_1_a", "CharPos_WQB_SSE2_1_d", true},
      {"CharPos_WQB_SSE2_1_b", "CharPos_WQB_SSE2_1_b", true},  // two runs of one copy
      {"CharPos_WQB_SSE2_1_a", "CharPos_WQB_SSE2_1_e", false},  // e is no copy letter
      {"CharPos_WQB_SSE2_1_A", "CharPos_WQB_SSE2_1_b", false},  // nor an upper-case one
      {"CharPos_WQB_SSE2_1_a", "CharPos_WQB_SSE2_2_a", false},  // another algorithm
      {"CharPos_WQB_SSE2_1_a", "CharPos_WQB_SSE2_1-a", true},   // the character before the letter is not compared
      {"a", "b", true},                                          // both stems empty
      {"", "a", false},
      {"CharPos_X_a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AreAlignmentCopies(c.upper, c.lower), c.copies) << c.upper << " / " << c.lower;
}

TEST(PaneText, SaveAndPrintTakeTheLinesAsTheyStand) {
  TReportPane pane("ReportRichEdit", {});
  pane.Add("CharPos_X_a\t0\t1234.5");
  pane.Add("edited by hand");
  pane.Add("");
  EXPECT_EQ(PaneLines(pane), (std::vector<std::string>{"CharPos_X_a\t0\t1234.5", "edited by hand", ""}));
  EXPECT_EQ(PaneText(pane), "CharPos_X_a\t0\t1234.5\r\nedited by hand\r\n\r\n");
}

}  // namespace
