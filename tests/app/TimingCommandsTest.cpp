// The lines --bench and --compare print: the columns a script reads by name,
// the figures in them, and the empty columns of a candidate that failed.
#include "app/TimingCommands.h"
#include "app/CountsCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at tabs and keeps empty fields. getline yields nothing after a final tab, so the last
// empty field is added by hand: "a\t\t" gives three fields. Without that, the column counts of
// failed rows would come out one short.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

// Lists left empty are filled to the number of values: 0.5 % error, settled, 4 ns. Each case then
// spells out only what it is about.
BenchRowSample Sample(std::vector<double> values, std::vector<double> stables,
                      std::vector<std::optional<double>> errors = {}, std::vector<bool> settled = {},
                      std::vector<double> ns = {}) {
  const size_t n = values.size();
  if (errors.empty()) errors.assign(n, 0.5);
  if (settled.empty()) settled.assign(n, true);
  if (ns.empty()) ns.assign(n, 4);
  return {values, stables, errors, settled, ns};
}

TEST(BenchLines, ColumnsInTheirOrder) {
  EXPECT_EQ(Fields(BenchHeaderLine()),
            (std::vector<std::string>{"name", "alignment", "value_median", "value_min", "value_max", "value_spread_pct",
                                      "stable_median", "stable_min", "stable_max", "stable_spread_pct", "runs",
                                      "stable_err_pct", "settled", "ns_per_call", "times_best"}));
  // With counts, one more column at the end: today's columns stay where they are.
  std::vector<std::string> counted = Fields(BenchHeaderLine());
  counted.push_back("instr_per_call");
  EXPECT_EQ(Fields(BenchHeaderLine(true)), counted);
  EXPECT_EQ(Fields(CountsHeaderLine()), (std::vector<std::string>{"name", "alignment", "count_value", "instr_per_call",
                                                                  "branches_per_call", "method"}));
  EXPECT_EQ(Fields(CompareHeaderLine()),
            (std::vector<std::string>{"a", "b", "ratio", "ci_low", "ci_high", "verdict", "rounds"}));
}

TEST(BenchLines, MedianEndsAndRunSpreadOfEachFigure) {
  struct Case {
    BenchRowSample sample;
    const char* line;
  } cases[] = {
      {Sample({200, 100, 150}, {60, 61, 60.5}),
       "CharPos_X\t4\t150.00\t100.00\t200.00\t66.67\t60.50\t60.00\t61.00\t1.65\t3\t0.50\tyes\t4.000\t"},
      // An even count: the median is the mean of the middle two.
      {Sample({10, 30, 20, 40}, {5, 5, 5, 5}, {0.1, 0.9, 0.3, 0.2}, {}, {3.1, 3.3, 3.2, 3.4}),
       "CharPos_X\t4\t25.00\t10.00\t40.00\t120.00\t5.00\t5.00\t5.00\t0.00\t4\t0.25\tyes\t3.250\t"},
      {Sample({1234567.125, 1234567.125}, {0.004, 0.006}),
       "CharPos_X\t4\t1234567.12\t1234567.12\t1234567.12\t0.00\t0.01\t0.00\t0.01\t40.00\t2\t0.50\tyes\t4.000\t"},
      // One run unsettled makes the row so; an uncertainty not known is left
      // out of the median, and with none known the column is empty.
      {Sample({10, 12, 11}, {9, 9, 9}, {std::nullopt, 2.5, 0.5}, {true, false, true}),
       "CharPos_X\t4\t11.00\t10.00\t12.00\t18.18\t9.00\t9.00\t9.00\t0.00\t3\t1.50\tno\t4.000\t"},
      {Sample({10, 12}, {9, 9}, {std::nullopt, std::nullopt}, {false, false}),
       "CharPos_X\t4\t11.00\t10.00\t12.00\t18.18\t9.00\t9.00\t9.00\t0.00\t2\t\tno\t4.000\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(BenchResultLine("CharPos_X", "4", c.sample), c.line);
}

// times_best: the row's stable_median over the least of the run; the row
// that has it reads 1.00, a failed row and a run without figures nothing.
TEST(BenchLines, TimesBestIsAgainstTheLeastStableMedianOfTheRun) {
  const std::vector<BenchRowSample> samples{Sample({10, 11}, {8, 6}), Sample({20, 20}, {3.5, 3.5}), BenchRowSample{},
                                            Sample({30, 31}, {10.5, 10.5})};
  const std::optional<double> best = BestStableMedian(samples);
  ASSERT_TRUE(best);
  EXPECT_EQ(*best, 3.5);
  const char* const timesBest[] = {"2.00", "1.00", "", "3.00"};
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(Fields(BenchResultLine("CharPos_X", "4", samples[i], best)).back(), timesBest[i]) << i;
  EXPECT_FALSE(BestStableMedian({BenchRowSample{}}));
  // The best row is exactly 1 times itself, also where its median is no
  // exact binary fraction.
  const BenchRowSample inexact = Sample({10, 11, 12}, {1.1, 1.3, 1.2000000000000002});
  EXPECT_EQ(TimesBest(inexact, BestStableMedian({inexact, samples[3]})), 1.0);
  EXPECT_EQ(Fields(BenchResultLine("CharPos_X", "4", samples[0], std::nullopt)).back(), "");
}

TEST(BenchLines, TheSampleComesFromTheRunsWithBothFigures) {
  std::vector<ExportRun> runs(3);
  runs[0].Value = 10, runs[0].Stable = 9, runs[0].StableErrorPercent = 0.5, runs[0].Settled = true, runs[0].NsPerCall = 2;
  runs[1].Value = 12, runs[1].Stable = 8, runs[1].Settled = false, runs[1].NsPerCall = 3;
  // Leaving out this run must drop it from all five lists together, since the entries at one
  // position belong to the same run.
  runs[2].Stable = 7;  // no value: not a run of --bench
  const BenchRowSample sample = BenchSampleOf(runs);
  EXPECT_EQ(sample.Values, (std::vector<double>{10, 12}));
  EXPECT_EQ(sample.Stables, (std::vector<double>{9, 8}));
  // An ASSERT, because the next lines index the list and must not run on a shorter one.
  ASSERT_EQ(sample.StableErrors.size(), 2u);
  EXPECT_EQ(sample.StableErrors[0], 0.5);
  // The second run never had its error set, and it has to stay unknown in its place instead of
  // being dropped or turned into 0.
  EXPECT_FALSE(sample.StableErrors[1]);
  EXPECT_EQ(sample.Settled, (std::vector<bool>{true, false}));
  EXPECT_EQ(sample.NsPerCall, (std::vector<double>{2, 3}));
}

TEST(BenchLines, AFailedCandidateKeepsNameAndAlignmentOnly) {
  const std::string line = BenchResultLine("CharPos_Broken", "c", BenchRowSample{});
  EXPECT_EQ(line, "CharPos_Broken\tc\t\t\t\t\t\t\t\t\t\t\t\t\t");
  EXPECT_EQ(Fields(line).size(), Fields(BenchHeaderLine()).size());
}

// A figure of the fake machine's: `total` as measured, its own uncertainty
// (leave-one-out) `own`, and what the calling processor alone measured.
StableFigure Figure(double total, double own, double callingAlone) {
  StableFigure f;
  f.Total = f.RawTotal = total;
  f.Points.assign(255, total);
  f.ErrorPercent = own;
  f.Settled = own <= StableSettledPercent;
  f.OwnRawTotal = callingAlone;
  f.OwnRawPoints.assign(255, callingAlone);
  f.OwnErrorPercent = own;
  f.ProcessorRawTotals = {callingAlone, total, total};
  f.ProcessorNumbers = {-1, 4, 9};
  return f;
}

// Each figure steady within itself (a small leave-one-out rise) but the
// figures drifting from run to run: the stated uncertainty must widen to
// what the runs show, and hold the row's median; runs that agree keep
// their own.
TEST(BenchLines, TheUncertaintyHoldsAcrossRuns) {
  struct Case {
    const char* name;
    std::vector<double> totals;
    double least, most;  // of every run's stable_err_pct
  } cases[] = {
      // Logs' sd 3.21 %, t(4) 2.776, sqrt(1.2): 10.27 % on the wider side.
      {"drifting", {100, 104, 97, 101, 96}, 10.2, 10.3},
      {"steady", {100, 100.01, 100, 99.99, 100}, 0.4, 0.4},
  };
  for (const Case& c : cases) {
    std::vector<StableFigure> figures;
    for (const double t : c.totals) figures.push_back(Figure(t, 0.4, t));
    const std::vector<ExportRun> runs = StableExportRuns(figures, FigureMethod::ScaledAll);
    ASSERT_EQ(runs.size(), c.totals.size()) << c.name;
    std::vector<double> stables;
    for (const ExportRun& r : runs) stables.push_back(*r.Stable);
    std::sort(stables.begin(), stables.end());
    const double median = stables[stables.size() / 2];
    for (const ExportRun& r : runs) {
      EXPECT_GE(*r.StableErrorPercent, c.least) << c.name;
      EXPECT_LE(*r.StableErrorPercent, c.most) << c.name;
      EXPECT_LE(std::fabs(median - *r.Stable), *r.Stable * *r.StableErrorPercent / 100) << c.name;
      EXPECT_EQ(r.FigureMethod, "scaled-3") << c.name;
    }
  }
}

// Without a way given, the row's figure is taken the way its runs scatter
// least, and the export says which, with what each way gave.
TEST(BenchLines, TheRowsFiguresComeTheSteadiestWayAndSayWhich) {
  std::vector<StableFigure> figures;
  for (const double t : {100.0, 108.0, 95.0, 103.0}) figures.push_back(Figure(t, 0.3, 110 + t / 100));
  const std::vector<ExportRun> runs = StableExportRuns(figures);
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].FigureMethod, "scaled-1");
    EXPECT_DOUBLE_EQ(*runs[r].Stable, *figures[r].OwnRawTotal);
    EXPECT_EQ(runs[r].StablePoints, figures[r].OwnRawPoints);
    ASSERT_FALSE(runs[r].StableMethods.empty());
    EXPECT_EQ(runs[r].StableMethods.front().first, "scaled-3");
    EXPECT_DOUBLE_EQ(runs[r].StableMethods.front().second, figures[r].Total);
    EXPECT_EQ(runs[r].StableMethods.back().first, "unscaled-cpu9");
  }
}

// A record as --bench's measuring leaves it: a row timed twice, one that
// failed validation, one whose second run failed after a first that stands.
BenchResult BenchRecord() {
  BenchResult result;
  result.Measured = result.Validated = true;
  result.Runs = 2;
  ValidationVerdict passed, failed;
  failed.Passed = false;
  failed.Test = 3;
  failed.Fault = "Access violation at address 00000000";
  const std::vector<double> points(255, 4.25);
  result.Rows = {
      {0, "CharPos_A", "0", passed, std::nullopt,
       {{1234.5678901, points, Figure(60.125, 0.4, 60.125)}, {1200.25, points, Figure(61.5, 0.4, 61.5)}}, std::nullopt},
      {1, "CharPos_B", "4", failed, std::nullopt, {}, std::nullopt},
      {2, "CharPos_C", "8", passed, std::nullopt, {{999.5, points, Figure(90.5, 0.4, 90.5)}},
       RowTimingFailure{1, "Illegal instruction"}},
  };
  return result;
}

// The figure a run measured reaches the export as the number it was, not as
// the text of a line; the lines and the export's candidates come from the
// same record.
TEST(BenchRecords, TheExportKeepsEachRunsFiguresAsMeasured) {
  const BenchResult result = BenchRecord();
  const ExportDocument document = BenchExportDocument(result);
  EXPECT_EQ(document.Command, "bench");
  ASSERT_EQ(document.Candidates.size(), 3u);
  const ExportCandidate& a = document.Candidates[0];
  ASSERT_EQ(a.Runs.size(), 2u);
  EXPECT_EQ(a.Runs[0].Value, 1234.5678901);
  EXPECT_EQ(a.Runs[1].Value, 1200.25);
  EXPECT_EQ(a.Runs[0].ValuePoints, std::vector<double>(255, 4.25));
  EXPECT_TRUE(a.Runs[0].Stable && a.Runs[1].Stable);
  EXPECT_EQ(a.Verdict, "Passed");
  EXPECT_FALSE(a.Failure);
  EXPECT_NE(ExportJsonText(document).find("{\"value\": 1234.5678901, \"stable\": "), std::string::npos);

  const ExportCandidate& b = document.Candidates[1];
  EXPECT_EQ(b.Verdict, "Failed");
  ASSERT_TRUE(b.Failure);
  EXPECT_EQ(b.Failure->Test, 3);
  EXPECT_EQ(b.Failure->Text, "Access violation at address 00000000");
  EXPECT_TRUE(b.Runs.empty());
  // The row that failed in its second run keeps its first in the export,
  // but has no figures on its line and no times_best.
  ASSERT_EQ(document.Candidates[2].Runs.size(), 1u);
  EXPECT_EQ(document.Candidates[2].Runs[0].Value, 999.5);
  EXPECT_EQ(document.TimesBest.size(), 1u);
  EXPECT_EQ(document.TimesBestOf("CharPos_A"), 1.0);

  const std::vector<std::string> lines = BenchLines(result, document, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], BenchHeaderLine());
  const std::vector<std::string> fields = Fields(lines[1]);
  EXPECT_EQ(fields[2], "1217.41");  // the median of the two values
  EXPECT_EQ(fields[10], "2");
  EXPECT_EQ(fields.back(), "1.00");
  EXPECT_EQ(lines[2], "CharPos_B\t4" + std::string(13, '\t'));
  EXPECT_EQ(lines[3], "CharPos_C\t8" + std::string(13, '\t'));
}

// -B's row record has no steadier figure: its one run is the value and the
// points alone; a wrong result found after the timing is its failure,
// without a verdict.
TEST(BenchRecords, ABenchmarkAllRowIsItsValueAndPoints) {
  BenchRow row{-1, "CharPos_X", "c", std::nullopt, ProbeMismatch{}, {{268.5625, {1, 2, 3}, std::nullopt}}, std::nullopt};
  row.WrongOnStrings->StringNumber = 7;
  row.WrongOnStrings->Returned = 2;
  row.WrongOnStrings->Expected = 1;
  const ExportCandidate candidate = BenchExportCandidate(row);
  ASSERT_EQ(candidate.Runs.size(), 1u);
  EXPECT_EQ(candidate.Runs[0].Value, 268.5625);
  EXPECT_EQ(candidate.Runs[0].ValuePoints, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(candidate.Runs[0].Stable);
  EXPECT_EQ(candidate.Verdict, "");
  ASSERT_TRUE(candidate.Failure);
  EXPECT_EQ(candidate.Failure->StringNumber, 7);
  EXPECT_EQ(candidate.Failure->Returned, 2);
}

// A comparison stands on its finished rounds: none when a row failed or an
// interruption left fewer than two, the rounds it took in its verdict.
TEST(CompareRecords, TheComparisonOfTheFinishedRounds) {
  const std::vector<PairedRound> rounds{{100, 103}, {100, 102.5}, {101, 104}, {99.5, 102}};
  struct Case {
    const char* name;
    size_t rounds;
    bool interrupted, precisionReached, failedValidation, timingFailure;
    const char* verdictEnd;  // nullptr: no comparison
  } cases[] = {
      {"reached", 4, false, true, false, false, " in 4 rounds"},
      {"the most", 4, false, false, false, false, " in 4 rounds, the most (\u00b1 1 % not reached)"},
      {"interrupted", 3, true, false, false, false, " in 3 rounds, interrupted"},
      {"interrupted early", 1, true, false, false, false, nullptr},
      {"failed validation", 0, false, false, true, false, nullptr},
      {"failed figure", 2, false, false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    CompareResult result;
    result.Measured = true;
    result.MostRounds = 4;
    result.Precision = 1;
    result.A.Name = "CharPos_A";
    result.B.Name = "CharPos_B";
    result.Rounds.assign(rounds.begin(), rounds.begin() + static_cast<std::ptrdiff_t>(c.rounds));
    result.Interrupted = c.interrupted;
    result.PrecisionReached = c.precisionReached;
    result.FailedValidation = c.failedValidation;
    if (c.timingFailure) result.TimingFailure = CompareResult::Failure{true, 0, "Illegal instruction"};
    const std::optional<ExportComparison> comparison = ComparisonOf(result);
    ASSERT_EQ(comparison.has_value(), c.verdictEnd != nullptr) << c.name;
    if (!comparison) continue;
    EXPECT_EQ(comparison->A, "CharPos_A") << c.name;
    EXPECT_EQ(comparison->Rounds, static_cast<int>(c.rounds)) << c.name;
    EXPECT_GT(comparison->Ratio, 1.01) << c.name;
    const std::string end = c.verdictEnd;
    ASSERT_GE(comparison->Verdict.size(), end.size()) << c.name;
    EXPECT_EQ(comparison->Verdict.substr(comparison->Verdict.size() - end.size()), end) << c.name;
  }
}

TEST(BenchLines, AdviceOnceForTheRowsThatStayUncertain) {
  EXPECT_EQ(UncertainFiguresAdvice({{"CharPos_A", 0.8}, {"CharPos_B", 2.0}}), "");
  const std::string advice = UncertainFiguresAdvice({{"CharPos_A", 3.25}, {"CharPos_B", 1.0}, {"CharPos_C", 12.0}});
  EXPECT_EQ(advice.rfind("charpos: ", 0), 0u) << advice;
  EXPECT_EQ(std::count(advice.begin(), advice.end(), '\n'), 0) << advice;
  for (const char* words : {"2 rows", "CharPos_A \u00b1 3.2 %", "CharPos_C \u00b1 12.0 %", "--budget", "fewer other programs",
                            "--compare"})
    EXPECT_NE(advice.find(words), std::string::npos) << words << " in " << advice;
  EXPECT_EQ(advice.find("CharPos_B"), std::string::npos) << advice;
}

TEST(CompareLines, RatioAndIntervalWithFourDecimals) {
  const ExportComparison c{"CharPos_A", "CharPos_B", 1.04349957, 0.98995749, 1.0999375, "no difference found (\u00b1 5.5 %)", 2};
  EXPECT_EQ(CompareResultLine("CharPos_A", "CharPos_B", &c),
            "CharPos_A\tCharPos_B\t1.0435\t0.9900\t1.0999\tno difference found (\u00b1 5.5 %)\t2");
  // A null comparison means there is no result: both names stay and the other five columns are
  // empty, which keeps the header's seven fields.
  const std::string failed = CompareResultLine("CharPos_A", "CharPos_B", nullptr);
  EXPECT_EQ(failed, "CharPos_A\tCharPos_B\t\t\t\t\t");
  EXPECT_EQ(Fields(failed).size(), Fields(CompareHeaderLine()).size());
}

// The flag says whether the wanted precision, the last argument, was reached. If not, the text
// adds that the rounds were the most allowed and names that precision without padding: 1 % and
// 0.25 %, not 1.00 %.
TEST(CompareLines, TheVerdictSaysTheRoundsItTook) {
  EXPECT_EQ(CompareVerdictText("B is 3.1 % slower (\u00b1 0.9 %)", 6, true, 1),
            "B is 3.1 % slower (\u00b1 0.9 %) in 6 rounds");
  EXPECT_EQ(CompareVerdictText("no difference found (\u00b1 1.6 %)", 30, false, 1),
            "no difference found (\u00b1 1.6 %) in 30 rounds, the most (\u00b1 1 % not reached)");
  EXPECT_EQ(CompareVerdictText("no difference found (\u00b1 0.4 %)", 12, false, 0.25),
            "no difference found (\u00b1 0.4 %) in 12 rounds, the most (\u00b1 0.25 % not reached)");
}

// A counted row's columns, and those of one that could not be counted.
TEST(CountsLines, FiguresOfACountedRowAndEmptyColumnsOfAnother) {
  RowCounts counted{"CharPos_X", "4", "qemu-user", {{10, 20, 3, 4}, {30, 40, 5, std::nullopt}}, "", ""};
  EXPECT_EQ(CountsResultLine(counted), "CharPos_X\t4\t65.00\t25.00\t\tqemu-user");
  counted.Strings[1].BranchesX = 6;
  EXPECT_EQ(CountsResultLine(counted), "CharPos_X\t4\t65.00\t25.00\t4.50\tqemu-user");
  EXPECT_EQ(CountsColumn(&counted), "25.00");
  const RowCounts failed{"CharPos_Y", "c", "qemu-user", {}, "under the emulator it failed", ""};
  EXPECT_EQ(Fields(CountsResultLine(failed)).size(), Fields(CountsHeaderLine()).size());
  EXPECT_EQ(CountsResultLine(failed), "CharPos_Y\tc\t\t\t\t");
  EXPECT_EQ(CountsColumn(&failed), "");
  EXPECT_EQ(CountsColumn(nullptr), "");
}

}  // namespace
