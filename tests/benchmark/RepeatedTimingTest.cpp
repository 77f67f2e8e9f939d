// The paired rounds of a comparison: which candidate is measured when, and
// how a round's figures become its pair.
#include "benchmark/RepeatedTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

TEST(PairedRounds, AlternateABBAAndBAAB) {
  std::string order;
  double next = 0;
  // Every figure one more than the one before: a steady drift of the machine.
  const std::vector<PairedRound> rounds = RunPairedRounds(3, [&](bool b) {
    order += b ? 'B' : 'A';
    return ++next;
  });
  EXPECT_EQ(order, "ABBABAABABBA");
  ASSERT_EQ(rounds.size(), 3u);
  // A B B A = 1 2 3 4: A (1 + 4) / 2, B (2 + 3) / 2; the drift cancels.
  EXPECT_DOUBLE_EQ(rounds[0].A, 2.5);
  EXPECT_DOUBLE_EQ(rounds[0].B, 2.5);
  EXPECT_DOUBLE_EQ(rounds[1].A, 6.5);  // B A A B = 5 6 7 8
  EXPECT_DOUBLE_EQ(rounds[1].B, 6.5);
  EXPECT_DOUBLE_EQ(rounds[2].A, 10.5);
}

TEST(PairedRounds, EachRoundIsReportedAsItEnds) {
  std::vector<int> reported;
  int figures = 0;
  RunPairedRounds(
      2, [&](bool b) { return ++figures, b ? 2.0 : 1.0; },
      [&](int round, const PairedRound& r) {
        EXPECT_EQ(figures, 4 * (round + 1));
        EXPECT_EQ(r.A, 1.0);
        EXPECT_EQ(r.B, 2.0);
        reported.push_back(round);
      });
  EXPECT_EQ(reported, (std::vector<int>{0, 1}));
}

TEST(PairedRounds, AFailingFigureEndsTheRounds) {
  int figures = 0;
  EXPECT_THROW(RunPairedRounds(4,
                               [&](bool) -> double {
                                 if (++figures == 6) throw std::runtime_error("fault");
                                 return 1.0;
                               }),
               std::runtime_error);
  EXPECT_EQ(figures, 6);
}

// Rounds whose B / A lie `spread` percent below and above `center` by
// turns: the interval narrows round by round as the rounds add up.
struct ScatteredRounds {
  double Spread;
  double Center = 1.03;
  int Figures = 0;
  double operator()(bool b) {
    const int round = Figures++ / 4;
    return b ? 100 * Center * (1 + (round % 2 ? 1 : -1) * Spread / 100) : 100;
  }
};

TEST(PairedRoundsToPrecision, StopAtTheIntervalsWidthOrTheMostRounds) {
  struct Case {
    const char* name;
    double spread;
    double precision;
    int mostRounds;
    int rounds;
    bool reached;
    double center = 1.03;
  } cases[] = {
      // Steady rounds: the interval is 0 wide once it may stop.
      {"steady", 0, 1, 30, LeastPairedRounds, true},
      // Half-widths 1.84, 1.36, 1.15, 0.99 % of the ratio after rounds 4 to 7.
      {"one percent", 1, 1, 30, 7, true},
      {"half a percent", 1, 0.5, 30, 19, true},
      // Still 1.33 % after 12 rounds: the most rounds end it.
      {"scattered", 2, 1, 12, 12, false},
      // The width is taken relative to the ratio: B almost five times A
      // scattering by 1 % stops as soon as a ratio near 1 would.
      {"a large ratio", 1, 1, 30, 7, true, 4.79},
  };
  for (const Case& c : cases) {
    ScatteredRounds figure{c.spread, c.center};
    const PairedRun run = RunPairedRoundsToPrecision(c.mostRounds, c.precision, std::ref(figure));
    EXPECT_EQ(static_cast<int>(run.Rounds.size()), c.rounds) << c.name;
    EXPECT_EQ(run.PrecisionReached, c.reached) << c.name;
    EXPECT_EQ(figure.Figures, 4 * c.rounds) << c.name;
    // It stopped at the first round at which the width was enough.
    for (size_t n = LeastPairedRounds; n < run.Rounds.size(); ++n)
      EXPECT_GT(HalfWidthPercent(ComparePaired({run.Rounds.begin(), run.Rounds.begin() + n})), c.precision)
          << c.name << n;
    EXPECT_EQ(HalfWidthPercent(ComparePaired(run.Rounds)) <= c.precision, c.reached) << c.name;
  }
}

TEST(PairedRoundsToPrecision, TheRuleLooksAtTheWidthNotAtTheVerdict) {
  // From round 4 on the interval lies above 1; the rounds go on until it is
  // narrow enough all the same.
  ScatteredRounds differs{1};
  const PairedRun run = RunPairedRoundsToPrecision(30, 0.5, std::ref(differs));
  EXPECT_GT(ComparePaired({run.Rounds.begin(), run.Rounds.begin() + LeastPairedRounds}).CiLow, 1);
  EXPECT_EQ(run.Rounds.size(), 19u);
  // Ten rounds 1 % low, nine 1 % high: a little under 3 %.
  EXPECT_EQ(ComparePaired(run.Rounds).Verdict.rfind("B is 2.9 % slower", 0), 0u);
  // Around 1 it stops at the width too, not when the interval holds 1.
  ScatteredRounds same{1, 1.0};
  const PairedRun none = RunPairedRoundsToPrecision(30, 1, std::ref(same));
  EXPECT_EQ(none.Rounds.size(), 7u);  // 1.84, 1.36, 1.15, 0.99 %
  EXPECT_EQ(ComparePaired(none.Rounds).Verdict.rfind("no difference found", 0), 0u);
}

// The rounds a comparison will likely take, for its time-left estimate.
TEST(PairedRoundsToPrecision, TheLikelyRoundsFollowTheWidthSoFar) {
  struct Case {
    const char* name;
    int done;
    double width, precision;
    int most, likely;
  } cases[] = {
      {"no width yet", 1, 0, 1, 30, LeastPairedRounds},
      {"narrow at once", 4, 0.5, 1, 30, LeastPairedRounds},
      {"narrow already later", 9, 0.9, 1, 30, 9},
      // The scatter of 1.84 % after four rounds reaches 1 % after eight
      // (the rounds themselves stop at seven, their width shrinking a
      // little faster than the first four said).
      {"one percent rounds", 4, 1.84, 1, 30, 8},
      {"never within the most rounds", 4, 20, 1, 30, 30},
      {"the most rounds done", 30, 5, 1, 30, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(LikelyPairedRounds(c.done, c.width, c.precision, c.most), c.likely) << c.name;
}

TEST(PairedRoundsToPrecision, RefusesTooFewRoundsOrNoPrecision) {
  const auto one = [](bool) { return 1.0; };
  EXPECT_THROW(RunPairedRoundsToPrecision(LeastPairedRounds - 1, 1, one), std::invalid_argument);
  EXPECT_THROW(RunPairedRoundsToPrecision(30, 0, one), std::invalid_argument);
  EXPECT_THROW(RunPairedRoundsToPrecision(30, -1, one), std::invalid_argument);
}

}  // namespace
