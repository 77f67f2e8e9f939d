// Prints how long Validate All takes for all eighty candidates and how much of
// that is the candidates' own work: the same probes are recorded once and then
// replayed as bare calls through the same guarded thunk, without strings being
// built, references computed or results compared; the ratio of the two is the
// cost of the harness.
//
//   validation-bench [--rounds N] [report-file]
//                    (defaults: 3 rounds, a file in the temp folder)
//
// A shared machine changes speed in phases of seconds, longer than either
// measurement, so the two take turns for N rounds (Validate All first, then
// the bare calls first, by turns) and the ratio is that of the least time of
// each: a slow phase only lengthens a measurement.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "candidates/CandidateRegistry.h"
#include "candidates/CountedString.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "validation/ValidationSuite.h"
#include "validation/ValidationTests.h"
#include "platform/ExitCodes.h"
#include "tools/common/ToolOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One recorded probe: the character and the index of its string.
struct Probe {
  uint32_t chr;
  uint32_t string;
};

// The strings as the candidate saw them. A string is recorded again only
// when it differs from the one before, so a string probed with many
// characters is kept once, as the suite builds it once.
struct RecordedString {
  bool null;
  int32_t length;     // the length field
  std::string bytes;  // the characters, or for length 0 the byte in memory
};

std::vector<Probe> probes;
std::vector<RecordedString> strings;
const char* lastPointer = nullptr;

CHARPOS_CC int32_t RecordingCandidate(uint32_t chr, const char* str) {
  int32_t length = 0;
  if (str) std::memcpy(&length, str - 4, sizeof length);
  // A zero length keeps the byte in memory, as the zero-length test shows.
  const std::string bytes = str ? std::string(str, length > 0 ? static_cast<size_t>(length) : 1) : std::string();
  if (strings.empty() || str != lastPointer || strings.back().null != (str == nullptr) ||
      strings.back().length != length || strings.back().bytes != bytes)
    strings.push_back({str == nullptr, length, bytes});
  lastPointer = str;
  probes.push_back({chr, static_cast<uint32_t>(strings.size() - 1)});
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

constexpr const char* Usage = "usage: validation-bench [--rounds N] [report-file]\n";
constexpr const char* About =
    "Validate All's wall time for the eighty candidates against that of the bare\n"
    "candidate calls of the same probes, taking turns for N rounds (default {rounds.default}); the\n"
    "report goes to report-file (default: a file in the temp folder).\n";

}  // namespace

int main(int argc, char** argv) {
  SetX87ControlWord(ToolControlWord);
  const ToolCommandLine tool{
      "validation-bench", Usage, About,
      ToolOptions({LongOptionSpec{"rounds", LongOptionKind::Value, "N", "rounds of both, taking turns"}.Whole(1).Defaults(3)}),
      /*Positional=*/true};
  int rounds = 0;
  std::string reportFile = (std::filesystem::temp_directory_path() / "charpos-validation-bench.txt").string();
  try {
    // A misspelt option is no report file: that file would be removed and
    // written over.
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    rounds = arguments.Whole("rounds");
    if (arguments.Others.size() > 1) throw EToolUsage("takes one report file, not " + std::to_string(arguments.Others.size()));
    if (!arguments.Others.empty()) reportFile = arguments.Others.front();
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  std::filesystem::remove(reportFile);

  // 1. Record the probes of one suite run.
  if (const ValidationOutcome recorded = RunValidationSuite(RecordingCandidate); !recorded.Passed()) {
    std::fprintf(stderr, "recording run failed: %s\n", recorded.Field.Text().c_str());
    return 1;
  }
  std::vector<CountedString> replay;
  replay.reserve(strings.size());
  for (const RecordedString& s : strings) {
    if (s.null) {
      replay.emplace_back();
    } else {
      replay.emplace_back(std::string_view(s.bytes));
      replay.back().SetLengthField(s.length);
    }
  }
  std::vector<const char*> pointers;
  for (const CountedString& s : replay) pointers.push_back(s.Data());
  std::printf("probes per candidate: %zu (%zu distinct strings)\n", probes.size(), strings.size());

  // 2. Validate All as the user runs it.
  int passed = 0;
  const auto validateAll = [&] {
    std::filesystem::remove(reportFile);
    TMainForm form;
    form.ValidationFileName = reportFile;
    form.ReportFileLines = std::make_unique<std::vector<std::string>>();
    const Clock::time_point start = Clock::now();
    form.ValidateAllButtonClick();
    const double seconds = SecondsSince(start);
    passed = 0;
    for (const std::string& line : form.ReportRichEdit.Lines())
      if (line.size() >= 6 && line.compare(line.size() - 6, 6, "Passed") == 0) ++passed;
    return seconds;
  };

  // 3. The same probes as bare calls, candidate by candidate, through the
  // same guarded thunk as the suite's calls: the difference is the harness.
  double slowest = 0;
  const char* slowestName = "";
  int32_t sink = 0;
  const auto bareCalls = [&] {
    double total = 0;
    for (const CandidateEntry& entry : CandidateTable) {
      const Clock::time_point start = Clock::now();
      try {
        FaultGuard guard;
        const CharPosFunction f = entry.Entry;
        for (const Probe& probe : probes) sink += CallCandidate(f, probe.chr, pointers[probe.string]);
      } catch (const std::exception& failure) {
        std::printf("%s: %s\n", entry.Name, failure.what());
      }
      const double seconds = SecondsSince(start);
      total += seconds;
      if (seconds > slowest) {
        slowest = seconds;
        slowestName = entry.Name;
      }
    }
    return total;
  };

  double validateSeconds = 0, bareSeconds = 0;
  for (int round = 0; round < rounds; ++round) {
    double v = 0, bare = 0;
    if (round % 2 == 0) {
      v = validateAll();
      bare = bareCalls();
    } else {
      bare = bareCalls();
      v = validateAll();
    }
    std::printf("round %d: Validate All %.3f s, bare calls %.3f s, ratio %.2f\n", round + 1, v, bare, v / bare);
    validateSeconds = round == 0 ? v : std::min(validateSeconds, v);
    bareSeconds = round == 0 ? bare : std::min(bareSeconds, bare);
  }

  const double totalProbes = static_cast<double>(probes.size()) * CandidateCount;
  std::printf("least of %d rounds:\n", rounds);
  std::printf("Validate All: %.3f s wall for %d candidates, %d passed (%.1f ns per probe)\n", validateSeconds,
              CandidateCount, passed, validateSeconds * 1e9 / totalProbes);
  std::printf("bare candidate calls of the same probes: %.3f s (%.1f ns per call; slowest %s %.3f s)\n",
              bareSeconds, bareSeconds * 1e9 / totalProbes, slowestName, slowest);
  std::printf("harness overhead: %.3f s (%.0f%% of Validate All)\n", validateSeconds - bareSeconds,
              100.0 * (validateSeconds - bareSeconds) / validateSeconds);
  std::printf("ratio Validate All / bare calls: %.2f\n", validateSeconds / bareSeconds);
  std::printf("(checksum %d, report file %s)\n", sink, reportFile.c_str());
  ReleaseZeroLengthTestString();
  return passed == CandidateCount ? 0 : 1;
}
