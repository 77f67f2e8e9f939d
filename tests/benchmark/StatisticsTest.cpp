#include "benchmark/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

TEST(StatisticsTest, MiddleAndEndsOfKnownSamples) {
  struct Case {
    std::vector<double> values;
    double median, low, high, spread;
  } cases[] = {
      {{5}, 5, 5, 5, 0},
      {{3, 1, 2}, 2, 1, 3, 100},
      {{4, 1, 3, 2}, 2.5, 1, 4, 120},
      {{100, 104, 102, 101, 103}, 102, 100, 104, 4 * 100 / 102.0},
      {{0, 0}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Median(c.values), c.median);
    EXPECT_DOUBLE_EQ(Minimum(c.values), c.low);
    EXPECT_DOUBLE_EQ(Maximum(c.values), c.high);
    EXPECT_NEAR(RunSpreadPercent(c.values), c.spread, 1e-12);
  }
  EXPECT_THROW(Median({}), std::invalid_argument);
  EXPECT_THROW(Minimum({}), std::invalid_argument);
  EXPECT_DOUBLE_EQ(RunSpreadPercent({}), 0);
}

TEST(StatisticsTest, SpearmanOnKnownOrderings) {
  struct Case {
    std::vector<double> x, y;
    double rho;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, 1},
      {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, -1},
      {{1, 2, 3, 4, 5}, {1, 100, 101, 1000, 5000}, 1},  // ranks only, not sizes
      // One pair swapped out of five: 1 - 6 x 2 / (5 x 24).
      {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}, 0.9},
      // Ties share their mean rank: ranks of y are 1.5 1.5 3 4.
      {{1, 2, 3, 4}, {7, 7, 8, 9}, 0.9486832980505138},
      {{1, 2, 3}, {4, 4, 4}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(SpearmanCorrelation(c.x, c.y), c.rho, 1e-12);
  EXPECT_THROW(SpearmanCorrelation({1, 2}, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(SpearmanCorrelation({1}, {1}), std::invalid_argument);
}

TEST(StatisticsTest, StudentQuantiles) {
  struct Case {
    int df;
    double t;
  } cases[] = {{1, 12.7062}, {2, 4.3027}, {9, 2.2622}, {19, 2.0930}, {30, 2.0423}, {40, 2.0211}, {120, 1.9799}};
  for (const Case& c : cases) EXPECT_NEAR(StudentT975(c.df), c.t, 2e-4) << c.df;
  EXPECT_THROW(StudentT975(0), std::invalid_argument);
}

// Rounds with log-ratios of a known mean and spread: ln(B/A) = m + d_k.
std::vector<PairedRound> RoundsWithLogRatios(const std::vector<double>& logs) {
  std::vector<PairedRound> rounds;
  double a = 100;
  for (double l : logs) {
    rounds.push_back({a, a * std::exp(l)});
    a *= 1.37;  // the machine's speed moves from round to round; the pairs do not care
  }
  return rounds;
}

TEST(StatisticsTest, HalfWidthOfOneMoreFigure) {
  // Logs ln 100 and ln 110: sd |ln 1.1| / sqrt 2, t(1) 12.7062, sqrt(1.5).
  const double half = 12.7062 * std::log(1.1) / std::sqrt(2.0) * std::sqrt(1.5);
  EXPECT_NEAR(FigureHalfWidthPercent({100, 110}).value_or(0), (std::exp(half) - 1) * 100, 1e-6);
  EXPECT_NEAR(FigureHalfWidthPercent({50, 50, 50}).value_or(-1), 0, 1e-12);
  EXPECT_FALSE(FigureHalfWidthPercent({100}));
  EXPECT_FALSE(FigureHalfWidthPercent({100, 0}));
}

TEST(StatisticsTest, PairedComparisonOnKnownRounds) {
  // Log-ratios 0.1 +- 0.01 over four rounds: mean 0.1, sample sd
  // sqrt(4 x 0.0001 / 3), half-width t(3) x sd / 2; the verdict's ± is half
  // the interval in percent of the ratio.
  const double sd = std::sqrt(4 * 0.0001 / 3);
  const double half = 3.1824 * sd / 2;
  const PairedComparison c = ComparePaired(RoundsWithLogRatios({0.11, 0.09, 0.11, 0.09}));
  EXPECT_EQ(c.Rounds, 4);
  EXPECT_NEAR(c.Ratio, std::exp(0.1), 1e-12);
  EXPECT_NEAR(c.CiLow, std::exp(0.1 - half), 1e-4);
  EXPECT_NEAR(c.CiHigh, std::exp(0.1 + half), 1e-4);
  EXPECT_EQ(c.Verdict, "B is 10.5 % slower (\u00b1 1.8 %)");

  // Identical rounds: no spread, the interval is the point itself.
  const PairedComparison same = ComparePaired({{100, 50}, {200, 100}, {80, 40}});
  EXPECT_DOUBLE_EQ(same.Ratio, 0.5);
  EXPECT_DOUBLE_EQ(same.CiLow, 0.5);
  EXPECT_DOUBLE_EQ(same.CiHigh, 0.5);
  EXPECT_EQ(same.Verdict, "B is 2.00 \u00d7 faster (\u00b1 0.0 %)");

  // A mean difference smaller than the rounds' scatter shows no difference.
  const PairedComparison noisy = ComparePaired(RoundsWithLogRatios({0.05, -0.04, 0.03, -0.03, 0.01}));
  EXPECT_LT(noisy.CiLow, 1);
  EXPECT_GT(noisy.CiHigh, 1);
  EXPECT_EQ(noisy.Verdict.rfind("no difference found (\u00b1 ", 0), 0u) << noisy.Verdict;
}

TEST(StatisticsTest, PairedComparisonRefusesTooFewOrEmptyRounds) {
  EXPECT_THROW(ComparePaired({}), std::invalid_argument);
  EXPECT_THROW(ComparePaired({{1, 2}}), std::invalid_argument);
  EXPECT_THROW(ComparePaired({{1, 2}, {0, 2}}), std::invalid_argument);
  EXPECT_THROW(ComparePaired({{1, 2}, {1, -2}}), std::invalid_argument);
}

TEST(StatisticsTest, VerdictTexts) {
  struct Case {
    double ratio, low, high;
    const char* verdict;
  } cases[] = {
      {1.123, 1.115, 1.131, "B is 12.3 % slower (\u00b1 0.7 %)"},
      {0.960, 0.951, 0.969, "B is 4.0 % faster (\u00b1 0.9 %)"},
      {1.002, 0.993, 1.011, "no difference found (\u00b1 0.9 %)"},
      {1.010, 1.000, 1.020, "no difference found (\u00b1 1.0 %)"},  // 1 on the edge is still inside
      // Outside 1 by less than the text can show: no difference either.
      {1.0004, 1.0001, 1.0008, "no difference found (\u00b1 0.0 %)"},
      {0.9996, 0.9992, 0.9999, "no difference found (\u00b1 0.0 %)"},
      {1.0006, 1.0003, 1.0009, "B is 0.1 % slower (\u00b1 0.0 %)"},
      // From twice as slow or fast on, a factor, and the ± in percent of it:
      // ± 7.5 points at 4.79 is 1.6 % of the ratio.
      {4.794, 4.719, 4.869, "B is 4.79 \u00d7 slower (\u00b1 1.6 %)"},
      {1.999, 1.98, 2.02, "B is 99.9 % slower (\u00b1 1.0 %)"},
      {2.0, 1.98, 2.02, "B is 2.00 \u00d7 slower (\u00b1 1.0 %)"},
      {0.4, 0.396, 0.404, "B is 2.50 \u00d7 faster (\u00b1 1.0 %)"},
      {0.501, 0.496, 0.506, "B is 49.9 % faster (\u00b1 1.0 %)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PairedVerdict(c.ratio, c.low, c.high), c.verdict);
}

}  // namespace
