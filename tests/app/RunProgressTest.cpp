/*
 * Checks the progress line of a long run: its count, and a time left that is the average time of
 * the finished rows multiplied by the rows still to come. The tests pass every time in as an
 * offset from a fixed start, so nothing waits and the results are exact.
 */
#include "app/RunProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProgress, EstimatesTheTimeLeftFromTheRowsSoFar) {
  using std::chrono::milliseconds;
  const RunProgress::Clock::time_point t0{};
  RunProgress progress;
  progress.Start(80, t0);
  struct Case {
    int index;
    long elapsedMs;
    const char* line;
  } cases[] = {
      {0, 2000, " 1/80 CharPos_QZV_Hll_1_a Passed (2 min 38 s left)"},
      {9, 20000, "10/80 CharPos_QZV_Hll_1_a Passed (2 min 20 s left)"},
      {39, 150000, "40/80 CharPos_QZV_Hll_1_a Passed (2 min 30 s left)"},
      {78, 7900, "79/80 CharPos_QZV_Hll_1_a Passed (0 s left)"},
      {79, 8000, "80/80 CharPos_QZV_Hll_1_a Passed (0 s left)"},
  };
  // Index 9 means 10 rows done: 20 s / 10 * 70 left is 140 s. Elapsed time falls from 150 s to 7.9
  // s between cases, so a line must depend on its own arguments, not on the line before.
  for (const Case& c : cases)
    EXPECT_EQ(progress.Line(c.index, "CharPos_QZV_Hll_1_a", "Passed", t0 + milliseconds(c.elapsedMs)), c.line);
}

TEST(RunProgress, RowsDroppedOnTheWayLeaveTheTotalAndTheEstimate) {
  const RunProgress::Clock::time_point t0{};
  RunProgress progress;
  progress.Start(10, t0);
  EXPECT_EQ(progress.Line(1, "CharPos_X", "run 1", t0 + std::chrono::seconds(20)), " 2/10 CharPos_X run 1 (1 min 20 s left)");
  progress.Drop(4);
  // 30 s / 3 * 3 left is 30 s. The count keeps the two-digit width of the starting total, hence
  // the space before 3/6.
  EXPECT_EQ(progress.Line(2, "CharPos_Y", "run 1", t0 + std::chrono::seconds(30)), " 3/6 CharPos_Y run 1 (30 s left)");
  EXPECT_EQ(progress.Line(5, "CharPos_Y", "run 2", t0 + std::chrono::seconds(60)), " 6/6 CharPos_Y run 2 (0 s left)");
}

// A comparison counts its rounds out of the most it may take, but is
// likely done sooner: the time left follows the rounds it will likely take.
TEST(RunProgress, APlannedCountSetsTheEstimateNotTheCount) {
  const RunProgress::Clock::time_point t0{};
  RunProgress progress;
  progress.Start(30, t0);
  EXPECT_EQ(progress.Line(1, "round", "B A A B", t0 + std::chrono::seconds(40)), " 2/30 round B A A B (9 min 20 s left)");
  progress.Plan(7);
  EXPECT_EQ(progress.Line(1, "round", "B A A B", t0 + std::chrono::seconds(40)), " 2/30 round B A A B (1 min 40 s left)");
  // Eight rounds done against seven planned would leave a negative time, which must read as 0 s.
  EXPECT_EQ(progress.Line(7, "round", "B A A B", t0 + std::chrono::seconds(160)), " 8/30 round B A A B (0 s left)");
}

// Seconds are rounded before they are split, so 59.6 becomes a full minute; from an hour up, the
// odd seconds are dropped.
TEST(RunProgress, TimeLeftReadsInSecondsMinutesOrHours) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{-3, "0 s"}, {0, "0 s"}, {0.4, "0 s"}, {59.4, "59 s"}, {59.6, "1 min 00 s"},
               {125, "2 min 05 s"}, {3599, "59 min 59 s"}, {3600, "1 h 00 min"}, {3 * 3600 + 125, "3 h 02 min"}};
  for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
