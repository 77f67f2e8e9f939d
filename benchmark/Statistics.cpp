/*
 * Turns repeated timing figures into a middle, a spread, a rank agreement, a half-width and a
 * worded verdict on two candidates. The functions keep no state between calls, and a sample they
 * cannot work on ends in std::invalid_argument, a 0 or an unset result. Intervals are worked out
 * on logarithms, so that scatter counts as a ratio whatever the size of the figures, and are
 * turned back with exp at the end. A paired comparison runs from the rounds' log-ratios through
 * StudentT975 to PairedVerdict, which words the finished ratio and interval.
 */
#include "benchmark/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace {

void RequireValues(const std::vector<double>& values) {
  // Without this, Median would index and Minimum and Maximum would dereference past the end of an
  // empty vector.
  if (values.empty()) throw std::invalid_argument("no values");
}

// Ranks 1..n, ties sharing the mean of the ranks they cover.
std::vector<double> Ranks(const std::vector<double>& values) {
  // Holds indexes rather than values, so that each rank can be written back at its value's own
  // place.
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    // For {5, 3, 5} the order is 1, 0, 2; the two fives cover ranks 2 and 3 and get 2.5 each, the
    // three gets 1.
    const double shared = (static_cast<double>(i + 1) + static_cast<double>(j + 1)) / 2;
    for (size_t k = i; k <= j; ++k) ranks[order[k]] = shared;
    i = j + 1;
  }
  return ranks;
}

std::string Percent1(double percent) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", percent);
  return text;
}

}  // namespace

double Median(std::vector<double> values) {
  // The sample is taken by value, so sorting leaves the caller's order alone.
  RequireValues(values);
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Minimum(const std::vector<double>& values) {
  RequireValues(values);
  return *std::min_element(values.begin(), values.end());
}

double Maximum(const std::vector<double>& values) {
  RequireValues(values);
  return *std::max_element(values.begin(), values.end());
}

double RunSpreadPercent(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  const double low = Minimum(values), high = Maximum(values);
  // Keeps the division below from a zero mean, as when all values are 0. Values 9 and 11 give 2 x
  // 100 / 10 = 20 percent.
  if (low + high == 0) return 0;
  return (high - low) * 100 / ((high + low) / 2);
}

double SpearmanCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size()) throw std::invalid_argument("samples of different length");
  if (x.size() < 2) throw std::invalid_argument("fewer than two values");
  const std::vector<double> rx = Ranks(x), ry = Ranks(y);
  const double n = static_cast<double>(x.size());
  // Sharing ranks among ties keeps their sum, so both samples have this same mean rank.
  const double mean = (n + 1) / 2;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
    syy += (ry[i] - mean) * (ry[i] - mean);
  }
  // In a constant sample every rank equals the mean exactly, so the sum is a true 0 and would be
  // divided by.
  if (sxx == 0 || syy == 0) return 0;
  return sxy / std::sqrt(sxx * syy);
}

double StudentT975(int df) {
  if (df < 1) throw std::invalid_argument("degrees of freedom below 1");
  static const double table[] = {12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.3060, 2.2622, 2.2281,
                                 2.2010,  2.1788, 2.1604, 2.1448, 2.1314, 2.1199, 2.1098, 2.1009, 2.0930, 2.0860,
                                 2.0796,  2.0739, 2.0687, 2.0639, 2.0595, 2.0555, 2.0518, 2.0484, 2.0452, 2.0423};
  if (df <= 30) return table[df - 1];
  // Cornish-Fisher expansion around the normal quantile; off by less than
  // 1e-4 from df 31 on.
  const double z = 1.959964, d = df;
  return z + (z * z * z + z) / (4 * d) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * d * d);
}

std::optional<double> FigureHalfWidthPercent(const std::vector<double>& figures) {
  if (figures.size() < 2) return std::nullopt;
  std::vector<double> logs;
  for (const double f : figures) {
    // Written as a negation so that a NaN is turned down as well as zero and negative figures.
    if (!(f > 0)) return std::nullopt;
    logs.push_back(std::log(f));
  }
  const double n = static_cast<double>(logs.size());
  const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / n;
  double squares = 0;
  for (const double v : logs) squares += (v - mean) * (v - mean);
  // The 1 under the last root is the scatter of the further figure itself, the 1 / n that of the
  // mean. Figures 100 and 110 give 12.7062 x 0.0674 x 1.2247 = 1.049, so about 185 percent.
  const double half = StudentT975(static_cast<int>(logs.size()) - 1) * std::sqrt(squares / (n - 1)) * std::sqrt(1 + 1 / n);
  // The wider side of the interval around the figure, in percent of it.
  return (std::exp(half) - 1) * 100;
}

PairedComparison ComparePaired(const std::vector<PairedRound>& rounds) {
  if (rounds.size() < 2) throw std::invalid_argument("fewer than two rounds");
  std::vector<double> logs;
  for (const PairedRound& r : rounds) {
    if (!(r.A > 0) || !(r.B > 0)) throw std::invalid_argument("a round without a positive figure");
    logs.push_back(std::log(r.B / r.A));
  }
  const double n = static_cast<double>(logs.size());
  const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / n;
  double squares = 0;
  for (double v : logs) squares += (v - mean) * (v - mean);
  // Here the division by n gives the standard error of the mean, since the interval is for the
  // mean ratio and not for one more round.
  const double halfWidth = StudentT975(static_cast<int>(logs.size()) - 1) * std::sqrt(squares / (n - 1) / n);
  PairedComparison result;
  result.Rounds = static_cast<int>(logs.size());
  result.Ratio = std::exp(mean);
  result.CiLow = std::exp(mean - halfWidth);
  result.CiHigh = std::exp(mean + halfWidth);
  result.Verdict = PairedVerdict(result.Ratio, result.CiLow, result.CiHigh);
  return result;
}

double PairedHalfWidthPercent(double ratio, double ciLow, double ciHigh) {
  // A ratio of 1.25 with an interval from 1.20 to 1.30 gives 4 percent.
  return ratio > 0 ? (ciHigh - ciLow) * 100 / 2 / ratio : 0;
}

std::string PairedVerdict(double ratio, double ciLow, double ciHigh) {
  const std::string plusMinus = "(\u00b1 " + Percent1(PairedHalfWidthPercent(ratio, ciLow, ciHigh)) + " %)";
  const std::string difference = Percent1(std::fabs(ratio - 1) * 100);
  // A difference that shows as 0.0 % is none a user can act on, however
  // narrow the interval that excludes 1.
  const bool showsAsZero = std::lround(std::fabs(ratio - 1) * 1000) == 0;
  // An end lying exactly on 1 counts as holding 1.
  if ((ciLow <= 1 && 1 <= ciHigh) || showsAsZero) return "no difference found " + plusMinus;
  const bool slower = ratio > 1;
  if (ratio >= FactorVerdictRatio || ratio <= 1 / FactorVerdictRatio) {
    char factor[64];
    std::snprintf(factor, sizeof factor, "%.2f", slower ? ratio : 1 / ratio);
    return std::string("B is ") + factor + (slower ? " \u00d7 slower " : " \u00d7 faster ") + plusMinus;
  }
  // The percentage is of A's figure: a ratio of 0.96 reads as 4.0 % faster.
  return "B is " + difference + (slower ? " % slower " : " % faster ") + plusMinus;
}
