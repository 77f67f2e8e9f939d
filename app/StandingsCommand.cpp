#include "app/StandingsCommand.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/X87.h"
#include "report/FileRules.h"
#include "standings/Standings.h"
#include "standings/StandingsPage.h"

void CheckStandingsOptionUse(const ParsedArguments& arguments) {
  // What --html, --mine and --group go with, and what --standings excludes,
  // are rules of the option table.
  // (Given twice, the table says so first.)
  if (arguments.Has("standings") && arguments.Values("group").size() == 1) {
    const std::string& grouping = arguments.Values("group").front();
    if (std::find(std::begin(Groupings), std::end(Groupings), grouping) == std::end(Groupings))
      throw ELongOptionUsage("--group takes vendor, family or features, not '" + TerminalSafeText(grouping) + "'");
  }
}

int RunStandingsCommand(const ParsedArguments& arguments, std::FILE* out, std::FILE* err) {
  // The files are other people's: a figure of theirs must not stop the tool
  // with a floating-point exception (its control word unmasks overflow,
  // zero-divide and invalid operations). Everything here is bounded and
  // checked, so masked they give no infinity either.
  X87ControlWordScope masked(DefaultControlWord);
  const std::vector<std::string>& paths = arguments.Values("standings");
  const bool grouped = arguments.Has("group");
  std::vector<std::string> outputs;
  for (const char* output : {"html", "json"})
    if (arguments.Has(output)) outputs.push_back(arguments.Values(output).back());
  if (arguments.Has("csv"))
    for (const std::string& file : StandingsCsvPaths(arguments.Values("csv").back(), grouped)) outputs.push_back(file);
  // The files to write are looked at before anything is read: a handed-in
  // report file is never written over, and a file that cannot be written is
  // said at once.
  for (const std::string& output : outputs) {
    if (!TargetTagOfFileName(output).empty()) {
      std::fprintf(err, "charpos: %s is named like a report file; the standings do not write over one\n",
                   TerminalSafeText(FullPath(output)).c_str());
      return ExitUsage;
    }
    if (const std::optional<FileRefusal> refusal = CheckReplaceable(output)) {
      std::fprintf(err, "charpos: %s\n", TerminalSafeText(RefusalText(*refusal)).c_str());
      return ExitSkipped;
    }
  }
  StandingsReader reader([err](const StandingsNote& note) {
    std::fprintf(err, "charpos: %s\n", note.Text.c_str());
    std::fflush(err);
  });
  // What this run writes is no input of it, should it lie among the paths.
  for (const std::string& output : outputs) reader.Exclude(output);
  // A word every few seconds while a large collection is read.
  const auto start = std::chrono::steady_clock::now();
  auto next = start + std::chrono::seconds(3);
  reader.OnFileRead = [&](long files, unsigned long long bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next) return;
    next = now + std::chrono::seconds(3);
    std::fprintf(err, "charpos: reading: %ld file%s, %.1f MB so far\n", files, files == 1 ? "" : "s", bytes / 1e6);
    std::fflush(err);
  };
  for (const std::string& path : paths) reader.AddPath(path);
  if (reader.UsableInputs() == 0) {
    std::string list;
    for (size_t i = 0; i < paths.size(); ++i) list += (i ? ", " : "") + paths[i];
    std::fprintf(err, "charpos: no usable benchmark block or export in %s; nothing to rank.\n",
                 TerminalSafeText(list).c_str());
    return ExitNothingUsable;
  }
  reader.NoteMachines();
  // Ties keep the order of the candidate table; rows of one's own come after,
  // by name. The user's rows: --mine, else those of the --candidate files.
  StandingsOptions options;
  for (const CandidateEntry& entry : CandidateTable) options.TableOrder.push_back(entry.Name);
  options.Mine = arguments.Values("mine");
  if (options.Mine.empty())
    for (int row = CandidateCount; row < CandidateRowCount(); ++row) options.Mine.push_back(CandidateRowAt(row).Name);
  if (grouped) options.Grouping = arguments.Values("group").front();
  Standings standings = reader.Rank(options);
  for (const TargetStandings& target : standings.Targets)
    if (!target.Counted)
      std::fprintf(err, "charpos: %s: not in the overall score: %s\n", TerminalSafeText(target.Target).c_str(),
                   TerminalSafeText(target.NotCounted).c_str());
  int exitCode = reader.AnySkipped() ? ExitSkipped : ExitSuccess;

  std::fputs(StandingsText(standings).c_str(), out);
  std::fflush(out);
  const auto write = [&](const std::string& path, const std::string& text) {
    try {
      FileWriteScope scope;
      ReplaceFileWhole(path, text);
    } catch (const std::exception& e) {
      std::fprintf(err, "charpos: %s\n", TerminalSafeText(e.what()).c_str());
      exitCode = ExitSkipped;
    }
  };
  if (arguments.Has("html")) {
    reader.FillCurves(standings);
    write(arguments.Values("html").back(), StandingsPage(standings));
  }
  if (arguments.Has("json")) write(arguments.Values("json").back(), StandingsJson(standings));
  if (arguments.Has("csv")) {
    const std::vector<std::string> files = StandingsCsvPaths(arguments.Values("csv").back(), grouped);
    const std::vector<std::string> texts = StandingsCsvTexts(standings);
    for (size_t i = 0; i < files.size(); ++i) write(files[i], texts[i]);
  }
  return exitCode;
}
