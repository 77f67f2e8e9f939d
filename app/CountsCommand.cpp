/*
 * Counts the given rows in one CountRows call, then prints a line for each and keeps the same
 * lines for the export. A row without a count still gets its line; it turns the exit code to
 * failure but does not stop the rows after it. The export comes last and is built from the lines
 * already printed.
 */
#include "app/CountsCommand.h"

#include <algorithm>

#include "counts/CountMethod.h"
#include "platform/ExitCodes.h"
#include "report/NumberText.h"

std::string CountsHeaderLine() { return "name\talignment\tcount_value\tinstr_per_call\tbranches_per_call\tmethod"; }

std::string CountsResultLine(const RowCounts& counts) {
  std::string line = counts.Name + "\t" + counts.AlignmentDigit;
  // Four tabs leave four empty fields after name and alignment, so the line keeps the header's six
  // columns.
  if (!counts.Counted()) return line + "\t\t\t\t";
  const std::optional<double> branches = BranchesPerCall(counts);
  return line + "\t" + FixedText(CountValue(counts), 2) + "\t" + FixedText(InstructionsPerCall(counts), 2) + "\t" +
         (branches ? FixedText(*branches, 2) : std::string()) + "\t" + counts.Method;
}

int RunCountsCommand(const std::vector<int>& rows, const ExportTargets& exports, std::FILE* out, std::FILE* progress) {
  CountOutcome outcome = CountRows(rows, progress);
  ExportDocument document;
  document.Command = "counts";
  for (const std::string& line : {CountsHeaderLine()}) {
    std::fprintf(out, "%s\n", line.c_str());
    document.Lines.push_back(line);
  }
  int exitCode = ExitSuccess;
  for (const RowCounts& counts : outcome.Rows) {
    const std::string line = CountsResultLine(counts);
    std::fprintf(out, "%s\n", line.c_str());
    document.Lines.push_back(line);
    document.Candidates.push_back({counts.Name, counts.AlignmentDigit, {}, "", std::nullopt});
    if (!counts.Counted()) {
      std::string reason = counts.Reason;
      // A tab or line break in the reason would split this one-line message.
      std::replace_if(reason.begin(), reason.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
      std::fprintf(progress, "charpos: %s not counted: %s\n", counts.Name.c_str(), reason.c_str());
      exitCode = ExitFailure;
    }
  }
  std::fflush(out);
  std::fflush(progress);
  if (exports.Any()) {
    // This moves the rows out of `outcome`, so it has to come after the loop that reads them.
    document.Counts = std::move(outcome.Rows);
    document.CountMethod = outcome.Method;
    DescribeMachine(document);
    if (!WriteExports(document, exports, progress)) exitCode = ExitFailure;
  }
  return exitCode;
}
