#pragma once
// Plain statistics over repeated timing runs: middle and ends of a sample, the
// run spread, rank agreement of two orderings, and the paired comparison of
// two candidates timed in interleaved rounds.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Median of the values (mean of the two middle ones for an even count).
// Raises std::invalid_argument on an empty sample.
double Median(std::vector<double> values);
double Minimum(const std::vector<double>& values);
double Maximum(const std::vector<double>& values);

// The run spread of a sample: the largest pairwise spread, which is that of its
// two ends, (max - min) x 100 / ((max + min) / 2), in percent. 0 for fewer than
// two values or a zero mean.
double RunSpreadPercent(const std::vector<double>& values);

// Spearman's rank correlation of two samples of equal length (at least two),
// tied values sharing the mean of their ranks. Raises std::invalid_argument on
// samples of different or too short length, and returns 0 when one sample is
// constant (no order to agree with).
double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y);

// Two-sided 97.5 % quantile of Student's t distribution with `df` degrees of
// freedom (df >= 1): the factor of a 95 % confidence interval.
double StudentT975(int df);

// The half-width in percent of a 95 % interval in which one more figure of
// the same kind would fall, from the scatter of `figures` (repeated figures
// of one candidate): t(n - 1) x the standard deviation of their logarithms x
// sqrt(1 + 1 / n), turned back into a percent of the figure. Unset for fewer
// than two figures or one that is not positive.
std::optional<double> FigureHalfWidthPercent(const std::vector<double>& figures);

// One interleaved round: the figure of A and the figure of B, each taken from
// the same stretch of time (A B B A gives A = mean of its two A figures).
struct PairedRound {
  double A = 0;
  double B = 0;
};

struct PairedComparison {
  int Rounds = 0;
  double Ratio = 1;   // B's figure / A's figure (geometric mean over the rounds)
  double CiLow = 1;   // 95 % confidence interval of the ratio
  double CiHigh = 1;
  std::string Verdict;
};

// Compares B with A on the log-ratios of the rounds, ln(B / A), with a
// t-interval: the rounds of a noisy machine scatter, and the interval widens
// with them instead of claiming a difference the rounds do not show. Needs at
// least two rounds with positive figures; raises std::invalid_argument
// otherwise.
PairedComparison ComparePaired(const std::vector<PairedRound>& rounds);

// The verdict for a ratio and its interval: "B is 12.3 % slower (± 0.7 %)",
// "B is 4.0 % faster (± 0.9 %)", or, when the interval holds 1, "no difference
// found (± 0.9 %)", also when the difference shows as 0.0 %. From twice as
// slow or as fast on, as a factor: "B is 4.79 × slower (± 1.6 %)", "B is 2.50
// × faster (± 1.2 %)" (A's time over B's). The ± is half the interval's width
// in percent of the ratio (PairedHalfWidthPercent).
std::string PairedVerdict(double ratio, double ciLow, double ciHigh);
// A ratio from which on the verdict says "× slower" (and below whose inverse
// "× faster"): "379 % slower" reads worse than "4.79 × slower", while
// "60 % slower" is still plain.
constexpr double FactorVerdictRatio = 2;
// Half the interval's width in percent of the ratio: how precisely the ratio
// is known, whatever its size.
double PairedHalfWidthPercent(double ratio, double ciLow, double ciHigh);
