// The paired rounds of a comparison: which candidate is measured when, and
// how a round's figures become its pair.
#include "benchmark/RepeatedTiming.h"

#include <gtest/gtest.h>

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

}  // namespace
