// The timing run on the form: fixture candidates, fixture counters.
#include <gtest/gtest.h>

#include <string>

#include "app/BenchmarkCommands.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "candidates/QzvGroups.h"
#include "platform/GuardedCall.h"
#include "platform/X87.h"
#include "tests/benchmark/FixtureCandidates.h"
#include "tests/support/BrokenCandidates.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  return fields;
}

class RunBenchmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildBenchmarkStrings();
    savedCandidate_ = CurrentCandidate;
  }
  void TearDown() override { CurrentCandidate = savedCandidate_; }

  // Runs the named fixture candidate once on a fresh fixture form.
  void Run(const char* name, CharPosFunction candidate) {
    fixture_ = std::make_unique<FixtureForm>(std::vector<std::pair<std::string, CharPosFunction>>{{name, candidate}});
    form().RunBenchmark();
  }
  TMainForm& form() { return fixture_->Form; }
  std::vector<std::string> OnlyLine() {
    EXPECT_EQ(form().ReportRichEdit.Count(), 1);
    return form().ReportRichEdit.Count() ? Fields(form().ReportRichEdit[0]) : std::vector<std::string>{};
  }

  // The tool runs under 0x1332, which is what makes 0 / 0 and x / 0 raise.
  X87ControlWordScope toolControlWord_{ToolControlWord};
  std::unique_ptr<FixtureForm> fixture_;
  CharPosFunction savedCandidate_ = nullptr;
};

TEST_F(RunBenchmarkTest, CorrectCandidateGives255BluePointsAndTheLastPosition) {
  Run("Quick_a", QuickCandidate);
  const auto fields = OnlyLine();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "Quick_a");
  EXPECT_EQ(form().CharPosEdit.Text(), "256");
  EXPECT_EQ(form().AddressEdit.Text(), AddressText(QuickCandidate));
  ASSERT_EQ(form().AddressEdit.Text().size(), 8u);
  EXPECT_EQ(fields[1], form().AddressEdit.Text().substr(7));
  double value = 0;
  EXPECT_NO_THROW(value = std::stod(fields[2])) << fields[2];
  EXPECT_GT(value, 0);
  EXPECT_EQ(fields[2].find_first_not_of("0123456789"), std::string::npos) << fields[2];

  const auto& points = form().Series1.Points();
  ASSERT_EQ(points.size(), 255u);
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(points[i].X, i + 1);
    EXPECT_GT(points[i].Y, 0);
    EXPECT_EQ(points[i].Color, 0xFF0000u);
    EXPECT_EQ(points[i].Label, "");
  }
  EXPECT_TRUE(form().Series2.Points().empty());
  EXPECT_TRUE(form().Series3.Points().empty());
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
}

TEST_F(RunBenchmarkTest, RealCandidatesGiveTheirOwnAlignmentDigit) {
  const std::pair<const char*, CharPosFunction> copies[] = {
      {"CharPos_QZV_Hll_1_a", CharPos_QZV_Hll_1_a},
      {"CharPos_QZV_Hll_1_d", CharPos_QZV_Hll_1_d},
  };
  for (const auto& [name, entry] : copies) {
    Run(name, entry);
    const auto fields = OnlyLine();
    ASSERT_EQ(fields.size(), 3u) << name;
    EXPECT_EQ(fields[0], name);
    EXPECT_EQ(form().CharPosEdit.Text(), "256") << name;
    const std::string hex = "0123456789ABCDEF";
    EXPECT_EQ(fields[1], std::string(1, hex[reinterpret_cast<uintptr_t>(entry) % 16])) << name;
    EXPECT_EQ(fields[1], form().AddressEdit.Text().substr(7)) << name;
  }
}

TEST_F(RunBenchmarkTest, FaultOnTheFirstCallGivesTheFailureLineAndKeepsTheFields) {
  fixture_ = std::make_unique<FixtureForm>(std::vector<std::pair<std::string, CharPosFunction>>{{"Faulty_b", FaultingCandidate}});
  form().CharPosEdit.SetText("earlier");
  form().Series1.AddXY(1, 2, "", 0);  // a previous run's point goes anyway
  EXPECT_NO_THROW(form().RunBenchmark());
  EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Faulty_b", "Exception", "9999"}));
  EXPECT_TRUE(form().Series1.Points().empty());
  EXPECT_EQ(form().CharPosEdit.Text(), "earlier");
  EXPECT_EQ(form().AddressEdit.Text(), AddressText(FaultingCandidate));
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
}

TEST_F(RunBenchmarkTest, FaultLaterKeepsThePointsDrawnSoFar) {
  Run("Late_c", FaultOnLongCandidate);
  EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Late_c", "Exception", "9999"}));
  int before = 0;
  while (BenchmarkStrings[before].Length() < FaultLength) ++before;
  ASSERT_GT(before, 0);
  ASSERT_EQ(form().Series1.Points().size(), static_cast<size_t>(before));
  EXPECT_EQ(form().Series1.Points().back().X, before);
  EXPECT_EQ(form().CharPosEdit.Text(), "");
}

// Counter failures end in the failure line and never reach the caller (so no
// message box); a zero frequency is a floating-point fault and ends the same
// way. The chart is cleared only once the frequency is known.
TEST_F(RunBenchmarkTest, CounterFailuresGiveTheFailureLine) {
  struct Case {
    const char* what;
    BenchmarkCounterSource source;
    size_t points;
  };
  const Case cases[] = {
      {"counter read fails", FailingCounter(), 0},
      {"frequency read fails", FailingFrequencyCounter(), 1},
      {"frequency is zero", ZeroFrequencyCounter(), 0},
  };
  for (const Case& c : cases) {
    ScopedBenchmarkCounter counter(c.source);
    fixture_ = std::make_unique<FixtureForm>(std::vector<std::pair<std::string, CharPosFunction>>{{"Empty_a", EmptyCandidate}});
    form().CharPosEdit.SetText("kept");
    form().Series1.AddXY(1, 2, "", 0);  // from an earlier run
    EXPECT_NO_THROW(form().RunBenchmark()) << c.what;
    EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Empty_a", "Exception", "9999"})) << c.what;
    EXPECT_EQ(form().Series1.Points().size(), c.points) << c.what;
    EXPECT_EQ(form().CharPosEdit.Text(), "kept") << c.what;
    EXPECT_EQ(form().AddressEdit.Text(), AddressText(EmptyCandidate)) << c.what;
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << c.what;
  }
}

TEST_F(RunBenchmarkTest, MissingStringsEndInTheFailureLineInsteadOfACrash) {
  ReleaseBenchmarkStrings();
  Run("Empty_a", EmptyCandidate);
  EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Empty_a", "Exception", "9999"}));
}

// With known ticks the least of the three measurements is Base x i, so each
// string's figure is 30000 x Base x i / Frequency and the total is
// 255 x 30000 x Base / Frequency.
TEST_F(RunBenchmarkTest, KnownTicksGiveTheExactTotal) {
  struct Case {
    KnownTicks ticks;
    const char* value;
  } cases[] = {
      {{1000000, 1000}, "7650"},         // 30 per string
      {{1000000000, 1}, "0"},            // 0.00765 in all
      {{1000000, 333}, "2547"},          // 2547.45
      {{10, 1000}, "7.65E+8"},           // more than 8 integer digits
  };
  for (const Case& c : cases) {
    ScopedBenchmarkCounter counter(KnownTicksCounter(c.ticks));
    Run("Empty_a", EmptyCandidate);
    const auto fields = OnlyLine();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2], c.value) << c.ticks.Frequency << " " << c.ticks.Base;
    const auto& points = form().Series1.Points();
    ASSERT_EQ(points.size(), 255u);
    for (int i = 1; i <= 255; ++i)
      EXPECT_DOUBLE_EQ(points[i - 1].Y, 30000.0 * (static_cast<double>(c.ticks.Base * i) / c.ticks.Frequency)) << i;
    EXPECT_EQ(form().CharPosEdit.Text(), "0");
  }
}

TEST_F(RunBenchmarkTest, EachRunReplacesThePointsAndAddsOneLine) {
  ScopedBenchmarkCounter counter(KnownTicksCounter({1000000, 1000}));
  Run("Empty_a", EmptyCandidate);
  form().RunBenchmark();
  EXPECT_EQ(form().Series1.Points().size(), 255u);
  ASSERT_EQ(form().ReportRichEdit.Count(), 2);
  EXPECT_EQ(form().ReportRichEdit[0], form().ReportRichEdit[1]);
}

TEST(TimingCoreTest, ValueTextIsAWholeNumberWithExponentFallback) {
  struct Case {
    double total;
    const char* text;
  } cases[] = {{0.0, "0"}, {412.4, "412"}, {412.5, "413"}, {99999999.4, "99999999"}, {123456789.0, "1.2345679E+8"}};
  for (const Case& c : cases) EXPECT_EQ(BenchmarkValueText(c.total), c.text) << c.total;
}

// Whatever a broken candidate does, the run ends in the failure line and the
// tool goes on under its own control word: the registers it does not keep
// are caught before the timed loop, faults and endless loops inside it.
TEST_F(RunBenchmarkTest, BrokenCandidatesEndInTheFailureLine) {
  SetCandidateTimeoutSeconds(1);
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    Run("Broken_a", broken.Entry);
    EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Broken_a", "Exception", "9999"})) << broken.Name;
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << broken.Name;
  }
  SetCandidateTimeoutSeconds(10);
  // And a correct one right after times as usual.
  Run("Quick_a", QuickCandidate);
  EXPECT_EQ(form().CharPosEdit.Text(), "256");
}

// A candidate that faults only once the timed loop runs: the measurement's
// recovery point ends it.
CHARPOS_CC int32_t FaultsOnTheHundredthCall(uint32_t chr, const char* str) {
  static int calls = 0;
  if (++calls == 100) return Broken_ReadsNull(chr, str);
  return QuickCandidate(chr, str);
}

TEST_F(RunBenchmarkTest, AFaultInsideTheTimedLoopEndsInTheFailureLine) {
  Run("Late_d", FaultsOnTheHundredthCall);
  EXPECT_EQ(OnlyLine(), (std::vector<std::string>{"Late_d", "Exception", "9999"}));
  EXPECT_EQ(form().Series1.Points().size(), 0u);
}

}  // namespace

// The record a timing run gives is what the window shows of it: the line's
// digit and value, the chart's points, the last result; a failure keeps the
// points it got to and says why.
TEST_F(RunBenchmarkTest, TheRowRecordHoldsWhatTheWindowShows) {
  struct Case {
    const char* name;
    CharPosFunction candidate;
    bool timed;
  } cases[] = {{"Quick_a", QuickCandidate, true}, {"Late_c", FaultOnLongCandidate, false}};
  for (const Case& c : cases) {
    fixture_ = std::make_unique<FixtureForm>(std::vector<std::pair<std::string, CharPosFunction>>{{c.name, c.candidate}});
    const TimedRow row = form().RunBenchmark();
    const auto fields = OnlyLine();
    ASSERT_EQ(fields.size(), 3u) << c.name;
    EXPECT_EQ(row.Timed, c.timed) << c.name;
    EXPECT_EQ(row.Address, AddressText(c.candidate)) << c.name;
    EXPECT_EQ(row.AlignmentDigit(), form().AddressEdit.Text().substr(7)) << c.name;
    EXPECT_EQ(TimedRowValueText(row), fields[2]) << c.name;
    const auto& points = form().Series1.Points();
    ASSERT_EQ(row.Points.size(), points.size()) << c.name;
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(row.Points[i], points[i].Y) << c.name << " " << i;
    if (c.timed) {
      EXPECT_EQ(fields[1], row.AlignmentDigit());
      EXPECT_EQ(row.Points.size(), 255u);
      EXPECT_EQ(std::to_string(row.Last), form().CharPosEdit.Text());
      EXPECT_TRUE(row.Failure.empty());
    } else {
      EXPECT_EQ(fields[1], "Exception");
      EXPECT_GT(row.Points.size(), 0u);
      EXPECT_LT(row.Points.size(), 255u);
      EXPECT_NE(row.Failure.find("Access violation"), std::string::npos) << row.Failure;
    }
  }
}
