// What a run writes about its machine lets the standings place its export
// without its report file: the target tag and the second header line, as
// the report block of the same run has them.
#include "app/StandingsCommand.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/TimingCommands.h"
#include "report/Export.h"
#include "report/ReportFiles.h"
#include "standings/Standings.h"
#include "sysinfo/SystemDescription.h"

namespace {

TEST(StandingsOfThisMachine, AnExportAloneAndTheReportFileOfItsMachineMakeOneMachineOnItsTarget) {
  ExportDocument document;
  document.Command = "benchmark";
  DescribeMachine(document);
  ASSERT_EQ(document.TargetTag, TargetFileTag());
  ExportCandidate candidate;
  candidate.Name = "CharPos_QZV_Hll_1_a";
  candidate.AlignmentDigit = "0";
  candidate.Runs = {ExportRun{150.0, std::nullopt, {}, {}, std::nullopt, std::nullopt, std::nullopt}};
  document.Candidates = {candidate};

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("charpos-standings-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "export");
  std::filesystem::create_directories(folder / "report");
  WriteExportJson(document, (folder / "export" / "run.json").string());
  // The block a Benchmark All of this machine appends, with a later clock.
  std::ofstream(folder / "report" / ("CharPos_" + ToolVersionText() + "_Benchmark_" + TargetFileTag() + ".txt"),
                std::ios::binary)
      << "[1/5/27 10:00:00] Running \"charpos\" benchmark version " << ToolVersionText()
      << " with compiler settings: \"R- Q- O+\".\r\n"
      << ReportHeaderLine2(OsDescriptionText(), CpuDescriptionText(), FeatureText()) << "\r\n"
      << "CharPos_QZV_Hll_1_b\t0\t300\r\n\r\n";

  std::vector<std::string> notes;
  StandingsReader reader([&](const StandingsNote& note) { notes.push_back(note.Text); });
  reader.AddPath(folder.string());
  const Standings standings = reader.Rank(StandingsOptions{});
  std::filesystem::remove_all(folder);
  ASSERT_EQ(standings.Targets.size(), 1u);
  EXPECT_EQ(standings.Targets[0].Target, TargetFileTag());
  ASSERT_EQ(standings.Targets[0].Machines.size(), 1u);
  EXPECT_EQ(standings.Targets[0].Machines[0].Files.size(), 2u);
  EXPECT_EQ(standings.Targets[0].Machines[0].Processor, ProcessorName(CpuIdentificationText()));
  EXPECT_EQ(standings.Targets[0].Rows.size(), 2u);
  EXPECT_TRUE(notes.empty()) << notes.front();
}

}  // namespace
