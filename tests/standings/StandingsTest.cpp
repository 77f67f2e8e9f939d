#include "standings/Standings.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The runs below are written {value, stable, value points, stable points}:
// the fields after them (uncertainty, settled, time per call) stay unset on
// purpose, as in a file written before the tool measured them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "report/Export.h"
#include "report/NumberText.h"
#include "standings/StandingsPage.h"
#include "report/JsonReader.h"
#include "tests/report/TempFolder.h"

namespace {

using ::testing::HasSubstr;

const std::vector<std::string> Table{"A_a", "B_a", "C_a", "D_a"};
// The tables here are small: every target with a candidate counts overall.
StandingsOptions Options(std::vector<std::string> mine = {}, int completeEnough = 1) {
  StandingsOptions options;
  options.TableOrder = Table;
  options.Mine = std::move(mine);
  options.CompleteEnough = completeEnough;
  return options;
}

const char* const CpuX = "Vendor X (GenuineIntel, type 0, family 6, model D, stepping 8)";
const char* const CpuY = "Vendor Y (AuthenticAMD, type 0, family 00F, model 2B, stepping 1)";

std::string Header1(const std::string& version = "5.2.0", const std::string& word = "benchmark") {
  return "[12/24/26 10:00:00] Running \"charpos\" " + word + " version " + version +
         " with compiler settings: \"R- Q- O+\".";
}
std::string Header2(const std::string& cpu = CpuX, const std::string& mhz = "1995.3") {
  return "OS: \"Debian GNU/Linux 12 (NT.6.1.0) \". CPU :\"" + cpu + ", " + mhz +
         " MHz, 2 CPU cores, 1 physical CPUs / Intel MMX SSE SSE2\".";
}
// One block with CR LF line ends: headers, "name TAB 0 TAB value" lines, empty line.
std::string Block(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& cpu = CpuX,
                  const std::string& version = "5.2.0", const std::string& mhz = "1995.3") {
  std::string text = Header1(version) + "\r\n" + Header2(cpu, mhz) + "\r\n";
  for (const auto& [name, value] : lines) text += name + "\t0\t" + value + "\r\n";
  return text + "\r\n";
}
std::string ReportName(const std::string& tag) { return "CharPos_5.2.0_Benchmark_" + tag + ".txt"; }

// One candidate of an export, alignment 0.
ExportCandidate Exported(const std::string& name, std::vector<ExportRun> runs) {
  ExportCandidate candidate;
  candidate.Name = name;
  candidate.AlignmentDigit = "0";
  candidate.Runs = std::move(runs);
  return candidate;
}

class StandingsTest : public TempFolderTest {
 protected:
  StandingsReader reader_{[this](const StandingsNote& n) { notes_.push_back(n); }};
  std::vector<StandingsNote> notes_;

  std::string Notes() const {
    std::string all;
    for (const StandingsNote& n : notes_) all += n.Text + (n.Skipped ? " [skipped]\n" : "\n");
    return all;
  }
  static const TargetStandings& TargetOf(const Standings& s, const std::string& name) {
    for (const TargetStandings& t : s.Targets)
      if (t.Target == name) return t;
    throw std::runtime_error("no target " + name);
  }
  static const StandingsRow* RowOf(const TargetStandings& t, const std::string& candidate) {
    for (const StandingsRow& r : t.Rows)
      if (r.Candidate == candidate) return &r;
    return nullptr;
  }
  static std::vector<std::string> Order(const TargetStandings& t) {
    std::vector<std::string> names;
    for (const StandingsRow& r : t.Rows) names.push_back(r.Candidate);
    return names;
  }
};

// Three targets; C is missing on Presler, D is measured on Presler only.
void WriteThreeTargets() {
  const auto write = [](const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  };
  write(ReportName("AMD_64"), Block({{"A_a", "100"}, {"B_a", "200"}, {"C_a", "300"}}, CpuY));
  write(ReportName("Dothan"), Block({{"A_a", "300"}, {"B_a", "100"}, {"C_a", "200"}}));
  write(ReportName("Presler"), Block({{"B_a", "100"}, {"A_a", "100"}, {"D_a", "50"}}));
}

TEST_F(StandingsTest, RanksEachTargetByItsBestAndOverallByTheGeometricMean) {
  WriteThreeTargets();
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Options());
  EXPECT_EQ(Notes(), "");
  ASSERT_EQ(s.Targets.size(), 3u);
  EXPECT_EQ(Order(TargetOf(s, "AMD_64")), (std::vector<std::string>{"A_a", "B_a", "C_a"}));
  EXPECT_EQ(Order(TargetOf(s, "Dothan")), (std::vector<std::string>{"B_a", "C_a", "A_a"}));
  // A and B tie at 100: the candidate table's order, not the file's.
  EXPECT_EQ(Order(TargetOf(s, "Presler")), (std::vector<std::string>{"D_a", "A_a", "B_a"}));
  EXPECT_DOUBLE_EQ(RowOf(TargetOf(s, "AMD_64"), "C_a")->TimesBest, 3.0);
  EXPECT_DOUBLE_EQ(RowOf(TargetOf(s, "Presler"), "B_a")->TimesBest, 2.0);
  EXPECT_EQ(RowOf(TargetOf(s, "Dothan"), "A_a")->Rank, 3);

  // Present on every target first (B: 2*1*2, A: 1*3*2), then C on two
  // targets and D on one, although D's score is the best.
  ASSERT_EQ(s.Overall.size(), 4u);
  EXPECT_EQ(s.Overall[0].Candidate, "B_a");
  EXPECT_NEAR(s.Overall[0].Score, std::cbrt(4.0), 1e-12);
  EXPECT_EQ(s.Overall[1].Candidate, "A_a");
  EXPECT_NEAR(s.Overall[1].Score, std::cbrt(6.0), 1e-12);
  EXPECT_EQ(s.Overall[2].Candidate, "C_a");
  EXPECT_NEAR(s.Overall[2].Score, std::sqrt(6.0), 1e-12);
  EXPECT_EQ(s.Overall[2].Targets, 2);
  EXPECT_EQ(s.Overall[3].Candidate, "D_a");
  EXPECT_EQ(s.Overall[3].Rank, 4);
  EXPECT_DOUBLE_EQ(s.Overall[3].Score, 1.0);

  const std::string text = StandingsText(s);
  EXPECT_THAT(text, HasSubstr("target\trank\tcandidate\tfigure\ttimes_best\tmachines\tkind\tin_overall\tmine\n"
                              "AMD_64\t1\tA_a\t100.00\t1.000\t1\tvalue\tyes\t\n"));
  EXPECT_THAT(text, HasSubstr("\n\nrank\tcandidate\tscore\ttargets\tcounted_targets\tmine\n1\tB_a\t1.587\t3\t3\t\n"
                              "2\tA_a\t1.817\t3\t3\t\n"));
}

TEST_F(StandingsTest, AMachineGivesTheMedianOfItsBlocksAndATargetTheMedianOfItsMachines) {
  // The clock differs from run to run of one machine; it is the same machine.
  WriteBytes(ReportName("Dothan"), Block({{"A_a", "100"}}, CpuX, "5.2.0", "1995.3") +
                                       Block({{"A_a", "200"}}, CpuX, "5.2.0", "1994.8") +
                                       Block({{"A_a", "120"}}, CpuX, "5.2.0", "1996,1"));
  std::filesystem::create_directory("other");
  WriteBytes("other/" + ReportName("Dothan"), Block({{"A_a", "300"}}, CpuY));
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Options());
  const TargetStandings& t = TargetOf(s, "Dothan");
  ASSERT_EQ(t.Machines.size(), 2u);
  EXPECT_DOUBLE_EQ(t.Rows.at(0).Figure, (120.0 + 300.0) / 2);
  EXPECT_EQ(t.Rows.at(0).Machines, 2);
}

TEST_F(StandingsTest, TheSameBlockReadTwiceCountsOnce) {
  WriteBytes(ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "300"}}) + Block({{"A_a", "200"}, {"B_a", "300"}}));
  std::filesystem::create_directory("copy");
  std::filesystem::copy_file(ReportName("Dothan"), "copy/" + ReportName("Dothan"));
  // The -B export of the second block: the same lines, the same processor.
  ExportDocument d;
  d.Command = "benchmark";
  d.ToolVersion = "5.2.0";
  d.CpuText = CpuX;
  d.Lines = {"A_a\t0\t200", "B_a\t0\t300"};
  d.Candidates = {Exported("A_a", {{200.0, std::nullopt, {}, {}}}), Exported("B_a", {{300.0, std::nullopt, {}, {}}})};
  WriteExportJson(d, "run.json");
  reader_.AddFile(ReportName("Dothan"));
  reader_.AddFile("./" + ReportName("Dothan"));
  reader_.AddPath(folder_.string());
  EXPECT_EQ(Notes(), "");
  EXPECT_EQ(reader_.UsableInputs(), 2);
  const Standings s = reader_.Rank(Options());
  const TargetStandings& t = TargetOf(s, "Dothan");
  EXPECT_EQ(t.Machines.size(), 1u);
  EXPECT_DOUBLE_EQ(RowOf(t, "A_a")->Figure, 150.0);  // median of 100 and 200, not of 100, 100, 200, 200, 200
}

// The steadier figure is some 15 % below the value of the same routine: a
// target is ranked on one kind, the steadier one only where every candidate
// has it, and a candidate with only the other kind stands apart.
TEST_F(StandingsTest, ATargetIsRankedOnOneKindOfFigure) {
  const std::vector<double> rising{1, 2, 3}, flat{5, 5, 5};
  const auto write = [&](const std::string& folder, bool everyStable) {
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/" + ReportName("AMD_64"), Block({{"A_a", "100"}, {"B_a", "200"}, {"C_a", "400"}}, CpuY));
    ExportDocument d;
    d.Command = "bench";
    d.ToolVersion = "5.2.0";
    d.CpuText = CpuY;
    d.Candidates = {Exported("A_a", {{100.0, 90.0, {}, rising}, {100.0, 300.0, {}, rising}, {100.0, 95.0, {}, rising}}),
                    Exported("B_a", {{200.0, 60.0, flat, flat}}),
                    Exported("D_a", {{std::nullopt, 10.0, {}, {}}})};
    if (everyStable) d.Candidates.push_back(Exported("C_a", {{400.0, 70.0, {}, {}}}));
    // Fields a later version may add are passed over.
    std::string json = ExportJsonText(d);
    json.replace(json.find("\"command\""), 0, "\"interrupted\": false, \"failure\": {\"row\": [1, {\"x\": null}]},\n  ");
    json.replace(json.find("\"value\": 200"), 0, "\"stable_err_pct\": 0.5, \"settled\": true, \"later\": [[]], ");
    WriteBytes(folder + "/bench.json", json);
  };
  write("mixed", false);
  write("steady", true);

  // C_a has a value only: the target is ranked on the values; D_a, with a
  // steadier figure only, stands apart.
  StandingsReader mixed([this](const StandingsNote& n) { notes_.push_back(n); });
  mixed.AddPath("mixed");
  EXPECT_EQ(Notes(), "");
  Standings s = mixed.Rank(Options({"B_*"}));
  ASSERT_EQ(s.Targets.size(), 1u);  // the export joined the report file's machine
  const TargetStandings& t = s.Targets[0];
  EXPECT_EQ(t.Machines.size(), 1u);
  EXPECT_EQ(t.Kind, "value");
  EXPECT_EQ(Order(t), (std::vector<std::string>{"A_a", "B_a", "C_a"}));
  EXPECT_DOUBLE_EQ(RowOf(t, "A_a")->Figure, 100.0);
  EXPECT_EQ(RowOf(t, "A_a")->Kind, "value");
  ASSERT_EQ(t.Apart.size(), 1u);
  EXPECT_EQ(t.Apart[0].Candidate, "D_a");
  EXPECT_EQ(t.Apart[0].Kind, "stable");
  EXPECT_EQ(t.Apart[0].Rank, 0);
  EXPECT_TRUE(RowOf(t, "B_a")->Mine);
  EXPECT_THAT(StandingsText(s), HasSubstr("AMD_64\tapart\tD_a\t10.00\t\t1\tstable\tno\t\n"));
  mixed.FillCurves(s);
  // The values' points: A_a has steadier ones only.
  ASSERT_EQ(s.Targets[0].Curves.size(), 1u);
  EXPECT_EQ(s.Targets[0].Curves[0].Candidate, "B_a");
  EXPECT_EQ(s.Targets[0].Curves[0].Points, flat);
  const std::string page = StandingsPage(s);
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_THAT(page, HasSubstr("<polyline class=\"curve mine\""));
  EXPECT_THAT(page, HasSubstr("Ranked on the benchmark value of 3 candidates"));
  EXPECT_THAT(page, HasSubstr("Listed apart, with only a steadier figure: D_a 10.00"));

  StandingsReader steady([this](const StandingsNote& n) { notes_.push_back(n); });
  steady.AddPath("steady");
  s = steady.Rank(Options());
  EXPECT_EQ(s.Targets.at(0).Kind, "stable");
  EXPECT_EQ(Order(s.Targets[0]), (std::vector<std::string>{"D_a", "B_a", "C_a", "A_a"}));
  EXPECT_DOUBLE_EQ(RowOf(s.Targets[0], "A_a")->Figure, 95.0);
  EXPECT_TRUE(s.Targets[0].Apart.empty());
  steady.FillCurves(s);
  ASSERT_EQ(s.Targets[0].Curves.size(), 2u);  // the best three with points: D_a has none
  EXPECT_EQ(s.Targets[0].Curves[1].Candidate, "A_a");
  EXPECT_EQ(s.Targets[0].Curves[1].Points, rising);
}

// Counts from two machines of one target: beside the figures where they
// agree, marked where they do not; tables without counts keep their columns.
TEST_F(StandingsTest, CountsStandBesideTheFiguresAndMachinesThatDifferAreMarked) {
  const auto write = [this](const std::string& path, const char* cpu, uint64_t countB) {
    ExportDocument d;
    d.Command = "bench";
    d.ToolVersion = "5.2.0";
    d.CpuText = cpu;
    d.Candidates = {Exported("A_a", {{100.0, 90.0, {}, {}}}), Exported("B_a", {{200.0, 60.0, {}, {}}}),
                    Exported("C_a", {{300.0, 70.0, {}, {}}})};
    d.Counts = {{"A_a", "0", "qemu-user", {{90, 90}}, "", ""}, {"B_a", "0", "qemu-user", {{0, 0}, {countB, countB}}, "", ""}};
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteExportJson(d, path);
  };
  write("x/CharPos_5.2.0_Benchmark_AMD_64.json", CpuX, 80);
  write("y/CharPos_5.2.0_Benchmark_AMD_64.json", CpuY, 88);
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Table);
  ASSERT_EQ(s.Targets.size(), 1u);
  const TargetStandings& t = TargetOf(s, "AMD_64");
  EXPECT_EQ(RowOf(t, "A_a")->InstrPerCall, 90.0);
  EXPECT_TRUE(RowOf(t, "A_a")->CountsAgree);
  EXPECT_EQ(RowOf(t, "B_a")->InstrPerCall, 42.0);  // the median of 40 and 44
  EXPECT_FALSE(RowOf(t, "B_a")->CountsAgree);
  EXPECT_FALSE(RowOf(t, "C_a")->InstrPerCall);
  const std::string text = StandingsText(s);
  EXPECT_THAT(text, HasSubstr("\tkind\tin_overall\tmine\tinstr_per_call\n"));
  EXPECT_THAT(text, HasSubstr("\tA_a\t90.00\t1.500\t2\tstable\tno\t\t90.00\n"));
  EXPECT_THAT(text, HasSubstr("\tB_a\t60.00\t1.000\t2\tstable\tno\t\t42.00 (machines differ)\n"));
  EXPECT_THAT(text, HasSubstr("\tC_a\t70.00\t1.167\t2\tstable\tno\t\t\n"));
  EXPECT_THAT(StandingsJson(s), HasSubstr("\"mine\": false, \"instr_per_call\": 42.00, \"counts_agree\": false}"));
  EXPECT_THAT(StandingsCsvTexts(s)[0], HasSubstr(",mine,instr_per_call\r\n"));
  EXPECT_THAT(StandingsPage(s), HasSubstr("<th>instructions per call</th>"));
}

TEST_F(StandingsTest, TheCurvesAreThoseOfTheBestWithPoints) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (int k = 1; k <= 7; ++k) {
    // Piece by piece: "N" + std::to_string(k) trips the compiler's false
    // overlap warning.
    std::string name = "N";
    name += std::to_string(k);
    lines.push_back({name, std::to_string(100 * k)});
  }
  WriteBytes(ReportName("Yonah"), Block(lines));
  ExportDocument d;
  d.Command = "benchmark";
  d.ToolVersion = "5.2.0";
  d.CpuText = CpuX;
  d.Lines = {"other lines"};
  d.Candidates = {Exported("N7", {{700.0, std::nullopt, {7, 7}, {}}}), Exported("N2", {{200.0, std::nullopt, {2, 2}, {}}})};
  WriteExportJson(d, "points.json");
  reader_.AddPath(folder_.string());
  Standings s = reader_.Rank(Options());
  reader_.FillCurves(s);
  ASSERT_EQ(s.Targets.at(0).Curves.size(), 2u);
  EXPECT_EQ(s.Targets[0].Curves[0].Candidate, "N2");
  EXPECT_EQ(s.Targets[0].Curves[1].Candidate, "N7");  // seventh, but the second with points
  EXPECT_EQ(s.Targets[0].Curves[1].Points, (std::vector<double>{7, 7}));
}

TEST_F(StandingsTest, ACandidateWithWrongResultsOnAMachineHasNoFigureThere) {
  WriteBytes(ReportName("Yonah"), Block({{"A_a", "50"}, {"B_a", "100"}}));
  std::filesystem::create_directory("other");
  WriteBytes("other/" + ReportName("Yonah"), Block({{"A_a", "60"}, {"B_a", "100"}}, CpuY));
  ExportDocument d;
  d.Command = "bench";
  d.ToolVersion = "5.2.0";
  d.CpuText = CpuX;
  d.Candidates = {Exported("A_a", {}), Exported("B_a", {{100.0, 90.0, {}, {}}})};
  d.Candidates[0].Verdict = "Failed";
  WriteExportJson(d, "bench.json");
  reader_.AddPath(folder_.string());
  EXPECT_THAT(Notes(), HasSubstr("bench.json:1: A_a failed its validation or gave wrong results on the benchmark "
                                 "strings here: its figures of this machine are left out\n"));
  EXPECT_FALSE(reader_.AnySkipped());
  const Standings s = reader_.Rank(Options());
  const TargetStandings& t = TargetOf(s, "Yonah");
  EXPECT_EQ(RowOf(t, "A_a")->Machines, 1);  // the other machine's 60 only
  EXPECT_DOUBLE_EQ(RowOf(t, "A_a")->Figure, 60.0);
  EXPECT_EQ(Order(t), (std::vector<std::string>{"A_a", "B_a"}));
}

TEST_F(StandingsTest, AnotherToolVersionIsAnotherMachine) {
  WriteBytes(ReportName("Dothan"), Block({{"A_a", "100"}}) + Block({{"A_a", "300"}}, CpuX, "5.1.9"));
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Options());
  const TargetStandings& t = TargetOf(s, "Dothan");
  EXPECT_EQ(t.Machines.size(), 2u);
  EXPECT_EQ(t.Machines[1].Version, "5.1.9");
  EXPECT_EQ(RowOf(t, "A_a")->Machines, 2);
  EXPECT_THAT(Notes(), HasSubstr(ReportName("Dothan") +
                                 ":5: a block of tool version 5.1.9 beside blocks of 5.2.0: its machine is kept apart"));
  EXPECT_FALSE(reader_.AnySkipped());
}

TEST_F(StandingsTest, TargetTagsComeFromReportFileNamesThatFollowThePattern) {
  EXPECT_EQ(TargetTagOfFileName("x/CharPos_5.2.0_Benchmark_AMD_64X2.txt"), "AMD_64X2");
  EXPECT_EQ(TargetTagOfFileName("CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6_M13.txt"), "Blended_SSE2_Intel_F6_M13");
  EXPECT_EQ(TargetTagOfFileName("CharPos_5.2.0_Benchmark_Blended_MMX_Centaur (VIA)_F6_M9.txt"),
            "Blended_MMX_Centaur (VIA)_F6_M9");
  for (const char* other : {"CharPos_5.2.0_Benchmark_Athlon.txt", "CharPos_5.2_Benchmark_AMD_64.txt",
                            "results.txt", "CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6.txt"})
    EXPECT_EQ(TargetTagOfFileName(other), "") << other;
  WriteBytes("mine.txt", Block({{"A_a", "100"}}));
  reader_.AddFile("mine.txt");
  EXPECT_EQ(reader_.Rank(Options()).Targets.at(0).Target, UnknownTarget);
}

// Each bad input is named with its file and line and skipped; the good block
// in the same file still counts.
struct BadInput {
  const char* Case;
  std::string Text;  // follows a good block of four lines: A_a 100
  const char* Note;  // expected in the notes, after "file:"
  bool Skipped;
};

TEST_F(StandingsTest, BadInputIsNamedAndSkippedAndTheRestIsUsed) {
  const std::string good = Block({{"A_a", "100"}});
  const std::string h = Header1() + "\r\n" + Header2() + "\r\n";
  const std::vector<BadInput> cases{
      {"cut off", h + "B_a\t0\t200\r\n", "5: a block cut off at the end", true},
      {"no report line", h + "B_a\t0\t200\r\nB_a 0 200\r\n\r\n", "8: 'B_a 0 200' is no report line", true},
      {"no number", h + "B_a\t0\t200\r\nC_a\t0\tfast\r\n\r\n", "8: the value 'fast' of C_a does not convert", true},
      {"decimal comma", h + "B_a\t0\t200\r\nC_a\t0\t12,5\r\n\r\n", "8: the value '12,5' of C_a does not convert (a decimal comma",
       true},
      {"no alignment digit", h + "B_a\t0\t200\r\nC_a\tX\t12\r\n\r\n", "8: 'X' of C_a is no alignment digit", true},
      {"binary bytes", h + "B_a\t0\t200\r\nC_a\t0\t1\x01\x02\r\n\r\n", "8: a line with binary bytes", true},
      {"long line", h + "B_a\t0\t200\r\n" + std::string(10000, 'x') + "\r\n\r\n", "8: a line of 10000 bytes", true},
      {"no second header", Header1() + "\r\nB_a\t0\t200\r\n\r\n" + h + "B_a\t0\t200\r\n\r\n",
       "6: 'B_a?0?200' is no second header line", true},
      {"no header", "B_a\t0\t200\r\nC_a\t0\t300\r\n\r\n" + h + "B_a\t0\t200\r\n\r\n", "5-6: no block header line", true},
      {"mixed line ends", h + "B_a\t0\t200\n\r\n", "7: mixed line ends: LF line ends instead of CR LF", false},
      // The next block's lines must not count for this block's machine.
      {"no empty line", h + "B_a\t0\t200\r\n" + Header1() + "\r\n" + Header2(CpuY) + "\r\nC_a\t0\t50\r\n\r\n",
       "8: a block header without an empty line before it; the block of line 5 ends here", false},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.Case);
    notes_.clear();
    StandingsReader reader([this](const StandingsNote& n) { notes_.push_back(n); });
    const std::string file = std::string("case-") + std::to_string(&c - cases.data()) + ".txt";
    WriteBytes(file, good + c.Text);
    reader.AddFile(file);
    EXPECT_THAT(Notes(), HasSubstr(file + ":" + c.Note));
    EXPECT_EQ(reader.AnySkipped(), c.Skipped);
    const Standings s = reader.Rank(Options());
    ASSERT_EQ(s.Targets.size(), 1u);
    EXPECT_DOUBLE_EQ(RowOf(s.Targets[0], "A_a")->Figure, 100.0);
    EXPECT_EQ(s.Targets[0].Machines.size(), std::string(c.Case) == "no empty line" ? 2u : 1u);
    const bool blockKept = std::string(c.Case) != "cut off";
    ASSERT_EQ(RowOf(s.Targets[0], "B_a") != nullptr, blockKept);
    if (blockKept) {
      EXPECT_DOUBLE_EQ(RowOf(s.Targets[0], "B_a")->Figure, 200.0);
    }
    if (std::string(c.Case) == "no empty line") {
      EXPECT_EQ(RowOf(s.Targets[0], "C_a")->Machines, 1);
      EXPECT_EQ(RowOf(s.Targets[0], "B_a")->Machines, 1);
    } else {
      EXPECT_EQ(RowOf(s.Targets[0], "C_a"), nullptr);
    }
  }
}

TEST_F(StandingsTest, LfOnlyFilesAreReadAndSaidSo) {
  std::string text = Block({{"A_a", "100"}});
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  WriteBytes("lf.txt", text);
  reader_.AddFile("lf.txt");
  EXPECT_THAT(Notes(), HasSubstr("lf.txt:1: LF line ends instead of CR LF from here; read all the same\n"));
  EXPECT_FALSE(reader_.AnySkipped());
  EXPECT_EQ(reader_.UsableInputs(), 1);
}

struct BadFile {
  const char* Case;
  std::string Text;
  std::string Note;
  bool Skipped;
};

TEST_F(StandingsTest, FilesThatAreNoResultsAreNamedAndSkipped) {
  ExportDocument validation;
  validation.Command = "validate";
  validation.Candidates = {Exported("A_a", {})};
  ExportDocument bench;
  bench.Command = "bench";
  bench.Candidates = {Exported("A_a", {{1.0, 2.0, {}, {}}})};
  ExportDocument counts;
  counts.Command = "counts";
  counts.Candidates = {Exported("A_a", {})};
  counts.Counts = {{"A_a", "0", "qemu-user", {{10, 12}}, "", ""}};
  const std::string cutExport = ExportJsonText(bench);
  const std::string cut = cutExport.substr(0, cutExport.size() / 2);
  const std::string cutLine = std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1);
  const std::vector<BadFile> cases{
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       "file: a binary file, neither a report file nor an export, skipped", true},
      {"text", "Dear collector,\nhere are my results.\n", "file: neither a report file nor an export of charpos, skipped",
       true},
      {"empty", "", "file: an empty file, skipped", true},
      {"saved pane", "A_a\t0\t100\r\nB_a\t0\t200\r\n",
       "file: report lines without block headers (a saved pane?): no machine to count them for, skipped", true},
      {"cut export", cut, "file:" + cutLine + ": not a JSON export that reads (", true},
      {"other JSON", "{\"targets\": []}", "file:1: JSON but no export of charpos", true},
      {"validation export", ExportJsonText(validation), "file:1: a validation export; validation results take no part",
       false},
      {"counts export", ExportJsonText(counts), "file:1: a --counts export (counts without figures", false},
      {"validation report", Header1("5.2.0", "validation") + "\r\n" + Header2() + "\r\nA_a\t0\tPassed\r\n\r\n",
       "file:1: a validation block; validation results take no part", false},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.Case);
    notes_.clear();
    StandingsReader reader([this](const StandingsNote& n) { notes_.push_back(n); });
    WriteBytes("file", c.Text);
    reader.AddFile("file");
    EXPECT_THAT(Notes(), HasSubstr(c.Note));
    EXPECT_EQ(reader.AnySkipped(), c.Skipped);
    EXPECT_EQ(reader.UsableInputs(), 0);
    std::filesystem::remove("file");
  }
}

TEST_F(StandingsTest, FoldersWithoutResultsAndMissingPathsAreNamed) {
  std::filesystem::create_directories("empty");
  std::filesystem::create_directories("notes");
  WriteBytes("notes/readme.md", "# my machine\n");
  reader_.AddPath("empty");
  reader_.AddPath("notes");
  reader_.AddPath("missing");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  reader_.AddPath("pipe");  // not opened: that would wait for a writer
  EXPECT_THAT(Notes(), HasSubstr("empty: a folder without report files or exports (no files in it), skipped [skipped]"));
  EXPECT_THAT(Notes(), HasSubstr("notes: a folder without report files or exports [skipped]"));
  EXPECT_THAT(Notes(), HasSubstr("missing: no such file or folder, skipped [skipped]"));
  EXPECT_THAT(Notes(), HasSubstr("pipe: no regular file, skipped [skipped]"));
  EXPECT_EQ(reader_.UsableInputs(), 0);
}

TEST_F(StandingsTest, AFileOfMoreThanTwoGigabytesIsReadAsAStream) {
  // A block, a hole of 2 GiB read back as NUL bytes (a sparse file costs no
  // disk), then a line end and another block.
  const std::string first = Block({{"A_a", "100"}});
  const std::string last = "\r\n" + Block({{"B_a", "200"}}, CpuX, "5.2.0", "1995.4");
  const int fd = ::open(ReportName("Dothan").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0644);
  ASSERT_GE(fd, 0);
  const off64_t holeEnd = (off64_t(1) << 31) + 4096;
  ASSERT_EQ(::pwrite64(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
  ASSERT_EQ(::pwrite64(fd, last.data(), last.size(), holeEnd), static_cast<ssize_t>(last.size()));
  ::close(fd);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  reader_.AddPath(folder_.string());
  getrusage(RUSAGE_SELF, &after);
  EXPECT_THAT(Notes(), HasSubstr(ReportName("Dothan") + ":5: a line of " + std::to_string(holeEnd - first.size()) +
                                 " bytes with binary bytes, skipped"));
  const Standings s = reader_.Rank(Options());
  ASSERT_EQ(s.Targets.size(), 1u);
  EXPECT_EQ(Order(s.Targets[0]), (std::vector<std::string>{"A_a", "B_a"}));
  // Peak memory in KiB: the file passed through a small buffer.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);
}

TEST_F(StandingsTest, TablesAsJsonAndCsv) {
  WriteThreeTargets();
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Options());
  const std::string json = StandingsJson(s);
  EXPECT_THAT(json, HasSubstr("{\"rank\": 1, \"candidate\": \"D_a\", \"figure\": 50.00, \"times_best\": 1.000, "
                              "\"machines\": 1, \"kind\": \"value\", \"in_overall\": true, \"mine\": false}"));
  EXPECT_THAT(json, HasSubstr("{\"rank\": 4, \"candidate\": \"D_a\", \"score\": 1.000, \"targets\": 1, \"mine\": false}"));
  EXPECT_EQ(StandingsCsvPaths("out/st.csv"), (std::vector<std::string>{"out/st.csv", "out/st-overall.csv"}));
  const std::vector<std::string> csv = StandingsCsvTexts(s);
  EXPECT_THAT(csv[0], HasSubstr("target,rank,candidate,figure,times_best,machines,kind,in_overall,mine\r\n"
                                "AMD_64,1,A_a,100.00,1.000,1,value,yes,\r\n"));
  EXPECT_THAT(csv[1], HasSubstr("rank,candidate,score,targets,counted_targets,mine\r\n1,B_a,1.587,3,3,\r\n"));
}

// The escapes of an export's texts: "A_a" spelt with escapes reads as A_a; a
// bad escape, or a surrogate without its other half, makes the export one
// that does not read, with the reason named.
TEST_F(StandingsTest, EscapesInAnExportsTextsAreDecodedOrTheExportIsSkipped) {
  const struct {
    const char* Spelt;   // the candidate's name as the export writes it
    const char* Reason;  // null: read as A_a
  } cases[] = {
      {"A\\u005fa", nullptr},
      {"\\u0041_\\u0061", nullptr},
      {"A\\u005Fa", nullptr},
      {"A\\ud800_a", "a lone surrogate"},
      {"A\\udc00_a", "a lone surrogate"},
      {"A\\ud800\\u0041", "a lone surrogate"},
      {"A\\ud800x", "a lone surrogate"},
      {"A\\q_a", "a bad escape in a text"},
      {"A\\u00g1", "a bad \\u escape"},
  };
  ExportDocument d;
  d.Command = "benchmark";
  d.CpuText = CpuX;
  d.Candidates = {Exported("A_a", {{100.0, std::nullopt, {}, {}}})};
  const std::string json = ExportJsonText(d);
  ASSERT_NE(json.find("\"A_a\""), std::string::npos);
  int k = 0;
  for (const auto& c : cases) {
    const std::string folder = "case" + std::to_string(++k);
    std::filesystem::create_directory(folder);
    std::string spelt = json;
    spelt.replace(spelt.find("\"A_a\""), 5, std::string("\"") + c.Spelt + "\"");
    WriteBytes(folder + "/run.json", spelt);
    std::vector<StandingsNote> notes;
    StandingsReader reader([&](const StandingsNote& n) { notes.push_back(n); });
    reader.AddPath((folder_ / folder).string());
    if (!c.Reason) {
      EXPECT_TRUE(notes.empty()) << c.Spelt << ": " << (notes.empty() ? "" : notes[0].Text);
      const Standings s = reader.Rank(Options());
      ASSERT_EQ(s.Targets.size(), 1u) << c.Spelt;
      ASSERT_NE(RowOf(s.Targets[0], "A_a"), nullptr) << c.Spelt;
      EXPECT_DOUBLE_EQ(RowOf(s.Targets[0], "A_a")->Figure, 100.0) << c.Spelt;
    } else {
      ASSERT_EQ(notes.size(), 1u) << c.Spelt;
      EXPECT_THAT(notes[0].Text, HasSubstr(std::string("not a JSON export that reads (") + c.Reason + "), skipped"))
          << c.Spelt;
      EXPECT_TRUE(notes[0].Skipped) << c.Spelt;
    }
  }
}

TEST_F(StandingsTest, NamesFromOtherPeoplesFilesCannotDriveASpreadsheetOrTheTerminal) {
  WriteBytes(ReportName("Dothan"), Block({{"=HYPERLINK(\"x\")", "100"}, {"@SUM(1)", "200"}}));
  ExportDocument d;
  d.Command = "benchmark";
  d.CpuText = CpuX;
  d.Candidates = {Exported("CharPos_\x1b]2;owned\x07", {{100.0, std::nullopt, {}, {}}})};
  WriteExportJson(d, "escape.json");
  reader_.AddPath(folder_.string());
  EXPECT_THAT(Notes(), HasSubstr("escape.json:1: the candidate name 'CharPos_?]2;owned?' holds control characters, "
                                 "the export is skipped [skipped]"));
  const Standings s = reader_.Rank(Options());
  const std::vector<std::string> csv = StandingsCsvTexts(s);
  EXPECT_THAT(csv[0], HasSubstr("Dothan,1,\"'=HYPERLINK(\"\"x\"\")\",100.00"));
  EXPECT_THAT(csv[1], HasSubstr("2,'@SUM(1),2.000,1,1,\r\n"));
}

// A -B or --bench export of this version places itself (its target tag and
// machine); what cannot be placed, a misnamed report file, a target too
// sparse to compare, each is said and kept out of the overall score.
TEST_F(StandingsTest, EachFileIsPlacedOrSaidWhyNotAndOnlyCompleteTargetsCountOverall) {
  const std::string cpuW = "Vendor W (GenuineIntel, type 0, family F, model 3, stepping 4)";
  const std::string otherCores = [&] {
    std::string h = Header2(cpuW);
    h.replace(h.find("2 CPU cores"), 11, "4 CPU cores");
    return h;
  }();
  const auto exported = [](const std::string& file, const std::string& cpu, const std::string& target,
                           const std::string& machine, std::vector<std::pair<std::string, double>> values) {
    ExportDocument d;
    d.Command = "benchmark";
    d.ToolVersion = "5.2.0";
    d.CpuText = cpu;
    d.TargetTag = target;
    d.MachineLine = machine;
    for (const auto& [name, value] : values) d.Candidates.push_back(Exported(name, {{value, std::nullopt, {}, {}}}));
    WriteExportJson(d, file);
  };
  for (const char* folder : {"a", "b", "c", "d", "e", "f", "g", "h"}) std::filesystem::create_directory(folder);
  WriteBytes("a/" + ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "200"}, {"C_a", "300"}}));
  // Handed in without its report file; the Yonah report file of the same
  // machine (same header but for the clock) joins it.
  exported("b/alone.json", CpuY, "Yonah", Header2(CpuY, "2400.0"), {{"A_a", 300}, {"B_a", 100}});
  WriteBytes("e/" + ReportName("Yonah"), Block({{"C_a", "200"}}, CpuY));
  // An export of an older version alone: nothing tells its target. Were it
  // counted, C_a would win overall.
  exported("c/old.json", "Vendor Z (AuthenticAMD, type 0, family 6, model 8, stepping 1)", "", "", {{"C_a", 1}});
  WriteBytes("d/CharPos_5.2.0_Benchmark_AMD-64.txt", Block({{"C_a", "1"}, {"A_a", "1000"}}, CpuY));
  // A target with one candidate of three.
  WriteBytes("f/" + ReportName("Presler"), Block({{"C_a", "5"}}, CpuX, "5.2.0"));
  // Two machines of one processor on Northwood (another core count); an old
  // export of that processor matches both, a new one the second only.
  WriteBytes("g/" + ReportName("Northwood"), Block({{"A_a", "100"}, {"B_a", "100"}, {"C_a", "100"}}, cpuW) +
                                                  Header1() + "\r\n" + otherCores + "\r\nA_a\t0\t300\r\n\r\n");
  exported("h/old-w.json", cpuW, "", "", {{"A_a", 5}});
  exported("h/new-w.json", cpuW, "Northwood", otherCores, {{"A_a", 500}});
  reader_.AddPath(folder_.string());
  reader_.NoteMachines();
  const std::string notes = Notes();
  EXPECT_THAT(notes, HasSubstr("d/CharPos_5.2.0_Benchmark_AMD-64.txt: named like a report file, but 'AMD-64' is no "
                               "target tag this tool writes; the nearest report file name is "
                               "CharPos_5.2.0_Benchmark_AMD_64.txt: its blocks count for the unknown target, in no "
                               "overall score\n"));
  EXPECT_THAT(notes, HasSubstr("c/old.json: an export without its machine and target, and no report file of its "
                               "processor and tool version among the files: it cannot be placed"));
  EXPECT_THAT(notes, HasSubstr("h/old-w.json: an export without its machine and target, whose processor is that of "
                               "more than one machine of the report files: it cannot be placed"));
  EXPECT_THAT(notes, HasSubstr("(Yonah): Vendor Y, tool version 5.2.0: from " + (folder_ / "b/alone.json").string() +
                               ", " + (folder_ / "e" / ReportName("Yonah")).string() + "\n"));
  EXPECT_FALSE(reader_.AnySkipped());

  const Standings s = reader_.Rank(Options({}, 2));
  std::vector<std::string> names;
  for (const TargetStandings& t : s.Targets) names.push_back(t.Target + (t.Counted ? "" : " (apart)"));
  EXPECT_EQ(names, (std::vector<std::string>{"Dothan", "Northwood", "Presler (apart)", "Yonah", "unknown target (apart)"}));
  EXPECT_EQ(TargetOf(s, "Presler").NotCounted, "1 candidate stands on it, fewer than 2");
  EXPECT_EQ(TargetOf(s, "Yonah").Machines.size(), 1u);
  EXPECT_EQ(TargetOf(s, "Northwood").Machines.size(), 2u);
  // The new export joined the second machine: (100 + median(300, 500)) / 2.
  EXPECT_DOUBLE_EQ(RowOf(TargetOf(s, "Northwood"), "A_a")->Figure, 250.0);
  EXPECT_EQ(TargetOf(s, "unknown target").Machines.size(), 3u);
  EXPECT_FALSE(RowOf(TargetOf(s, "unknown target"), "C_a")->Counted);
  // Overall on Dothan (1, 2, 3), Northwood (A 3, B 1, C 1) and Yonah
  // (A 3, B 1, C 2): B, then A and C.
  ASSERT_EQ(s.Overall.size(), 3u);
  EXPECT_EQ(s.CountedTargets, 3);
  EXPECT_EQ(s.Overall[0].Candidate, "B_a");
  EXPECT_NEAR(s.Overall[0].Score, std::cbrt(2.0), 1e-12);
  EXPECT_EQ(s.Overall[1].Candidate, "C_a");
  EXPECT_NEAR(s.Overall[1].Score, std::cbrt(6.0), 1e-12);
  EXPECT_EQ(s.Overall[2].Targets, 3);
}

TEST_F(StandingsTest, TheUsersRowsAreMarkedEverywhere) {
  WriteBytes(ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "200"}, {"Mine_1", "300"}, {"Mine_2", "50"}}));
  reader_.AddPath(folder_.string());
  const Standings s = reader_.Rank(Options({"Mine_*", "B_a"}));
  std::vector<std::string> marked;
  for (const OverallRow& r : s.Overall)
    if (r.Mine) marked.push_back(r.Candidate);
  EXPECT_EQ(marked, (std::vector<std::string>{"Mine_2", "B_a", "Mine_1"}));
  EXPECT_FALSE(RowOf(s.Targets.at(0), "A_a")->Mine);
  EXPECT_THAT(StandingsText(s), HasSubstr("Dothan\t4\tMine_1\t300.00\t6.000\t1\tvalue\tyes\tmine\n"));
  EXPECT_THAT(StandingsCsvTexts(s)[1], HasSubstr("4,Mine_1,6.000,1,1,mine\r\n"));
}

// Numbers from strangers' files: only figures from LeastFigure to
// LargestFigure and runs of at most 255 points are taken; the rest is named
// with its file and line and skipped, and every table stays valid.
TEST_F(StandingsTest, NumbersOutsideTheirBoundsAreSkippedWithTheirFileAndLine) {
  ExportDocument d;
  d.Command = "bench";
  d.ToolVersion = "5.2.0";
  d.CpuText = CpuX;
  d.TargetTag = "Dothan";
  d.MachineLine = Header2();
  d.Candidates = {Exported("A_a", {{100.0, 90.0, {}, {}}}), Exported("B_a", {{200.0, 180.0, {}, {}}})};
  const std::string good = ExportJsonText(d);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const auto lineOf = [&](const std::string& text, const std::string& what) {
    return std::to_string(std::count(text.begin(), text.begin() + text.find(what), '\n') + 1);
  };
  std::string huge = "[1";
  for (int k = 1; k < 3'000'000; ++k) huge += ",1";
  huge += "]";
  const struct {
    const char* Case;
    std::string File, Text, Note;
  } cases[] = {
      {"large value", ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "1e62"}}),
       ":4: the value 1e+62 lies outside 1e-06 to 1e+09 of B_a, skipped"},
      {"tiny value", ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "5e-324"}}),
       ":4: the value 5e-324 lies outside 1e-06 to 1e+09 of B_a, skipped"},
      {"zero", ReportName("Dothan"), Block({{"A_a", "100"}, {"B_a", "0"}}),
       ":4: the value 0 lies outside 1e-06 to 1e+09 of B_a, skipped"},
      {"large export value", "run.json", replaced("\"value\": 200", "\"value\": 1e62"),
       ":" + lineOf(good, "\"value\": 200") + ": the value 1e+62 lies outside 1e-06 to 1e+09 of B_a, left out"},
      {"large points", "run.json",
       replaced("\"stable_points\": []", "\"stable_points\": [" + [] {
         std::string points = "1.7e308";
         for (int k = 1; k < 255; ++k) points += ",1.7e308";
         return points;
       }() + "]"),
       ":" + lineOf(good, "\"stable_points\": []") +
           ": a point of 1.7e+308 lies outside 0 to 1e+09; the run's points are left out"},
      {"too many points", "run.json", replaced("\"value_points\": []", "\"value_points\": " + huge),
       ":" + lineOf(good, "\"value_points\": []") + ": not a JSON export that reads (a run with more than 255 points), skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    notes_.clear();
    std::filesystem::remove_all("in");
    std::filesystem::create_directory("in");
    WriteBytes("in/" + c.File, c.Text);
    StandingsReader reader([this](const StandingsNote& n) { notes_.push_back(n); });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    reader.AddPath("in");
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // KiB
    EXPECT_THAT(Notes(), HasSubstr("in/" + c.File + c.Note));
    EXPECT_TRUE(reader.AnySkipped());
    Standings s = reader.Rank(Options());
    reader.FillCurves(s);
    for (const std::string& text : {StandingsText(s), StandingsJson(s), StandingsCsvTexts(s)[0], StandingsPage(s)}) {
      EXPECT_EQ(text.find('\0'), std::string::npos);
      EXPECT_EQ(text.find("inf"), std::string::npos);
      EXPECT_EQ(text.find("nan"), std::string::npos);
    }
    EXPECT_NO_THROW(ParseJson(StandingsJson(s)));
    if (std::string(c.Case) != "too many points") {
      EXPECT_THAT(StandingsText(s), HasSubstr("Dothan\t1\tA_a\t"));
    }
  }
  // The text of a number that no bound kept out is still checked.
  EXPECT_EQ(std::stod(FixedText(1e62, 2)), 1e62);
  EXPECT_EQ(FixedText(-1.7e308, 3), "-1.700e+308");  // 309 digits would not fit
  EXPECT_EQ(FixedText(12.345, 1), "12.3");
}

// What the notes print comes from file names and other people's texts: no
// byte of it may drive the terminal or start a line of its own.
TEST_F(StandingsTest, NotesAndTablesEscapeWhatCouldDriveATerminal) {
  const struct {
    std::string Text, Shown;
  } cases[] = {
      {"plain CharPos_5.2.0 \xc3\xa9t\xc3\xa9", "plain CharPos_5.2.0 \xc3\xa9t\xc3\xa9"},
      {"a\x1b]2;title\x07z", "a\\e]2;title\\x07z"},
      {"x\x1b[2Jy", "x\\e[2Jy"},
      {"one\ncharpos: fake note", "one\\ncharpos: fake note"},
      {"cr\rtab\tdel\x7f", "cr\\rtab\\tdel\\x7f"},
      {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
      {"raw \x9b and \xff", "raw \\x9b and \\xff"},
      {"order \xe2\x80\xae" "txt.exe", "order \\u202etxt.exe"},
      {"cut \xe2\x80", "cut \\xe2\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafeText(c.Text), c.Shown);

  const std::string name = "evil\x1b]2;owned\x07\nname.txt";
  WriteBytes(name, "just text\n");
  std::filesystem::create_directory("bad\x1b[2J");
  WriteBytes("bad\x1b[2J/" + ReportName("Dothan"), Block({{"A_a", "100"}, {"CharPos_\xc2\x9b" "2J", "200"}}));
  reader_.AddPath(folder_.string());
  reader_.NoteMachines();
  for (const StandingsNote& note : notes_)
    EXPECT_EQ(note.Text.find_first_of("\x1b\x07\n\r"), std::string::npos) << TerminalSafeText(note.Text);
  EXPECT_THAT(Notes(), HasSubstr("evil\\e]2;owned\\x07\\nname.txt: neither a report file nor an export"));
  EXPECT_THAT(Notes(), HasSubstr("bad\\e[2J/" + ReportName("Dothan")));
  // Standard output too: a name with an 8-bit control sequence.
  EXPECT_THAT(StandingsText(reader_.Rank(Options())), HasSubstr("\tCharPos_\\u009b2J\t200.00\t"));
}

TEST_F(StandingsTest, AMisnamedReportFileIsToldTheNearestName) {
  const struct {
    const char* Name;
    const char* Said;  // empty: follows the pattern, or looks like no report file
  } cases[] = {
      {"CharPos_5.2.0_Benchmark_AMD-64.txt",
       "'AMD-64' is no target tag this tool writes; the nearest report file name is CharPos_5.2.0_Benchmark_AMD_64.txt"},
      {"CharPos_5.2.0_Benchmarks_Dothan.txt",
       "'Benchmarks' is not Benchmark; the nearest report file name is CharPos_5.2.0_Benchmark_Dothan.txt"},
      {"CharPos_5.2_Benchmark_Dothan.txt",
       "'5.2' is no version (three numbers and two full stops); the nearest report file name is "
       "CharPos_5.2.0_Benchmark_Dothan.txt"},
      {"charpos_5.2.0_Benchmark_Yonah.txt",
       "its start 'charpos' is not CharPos; the nearest report file name is CharPos_5.2.0_Benchmark_Yonah.txt"},
      {"CharPos_5.2.0_Benchmark_Yonah.TXT",
       "it does not end in .txt; the nearest report file name is CharPos_5.2.0_Benchmark_Yonah.txt"},
      {"CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6.txt",
       "'Blended_SSE2_Intel_F6' is no target tag this tool writes; the nearest report file name is "
       "CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt"},
      {"CharPos_5.2.0_Benchmark_Yonah.txt", ""},
      {"results.txt", ""},
      {"CharPos-notes.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestReportFileName(c.Name), c.Said) << c.Name;
}

}  // namespace
