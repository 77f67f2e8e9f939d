// report-file-helper: appends a block to a report file or saves lines to a
// file, exactly as the window does, in a process of its own. The report-file
// tests run it under another user (to see what an unprivileged user may do),
// run two at once, or kill it part-way.
//
//   report-file-helper append FILE TIMES HEADER [LINE ...]
//       appends TIMES blocks, each headed by "HEADER <n>" and "H2", with the
//       given pane lines
//   report-file-helper save FILE [LINE ...]
//   report-file-helper replace FILE TEXT
//       writes TEXT as the whole file, as an export is written
//   report-file-helper check-append FILE | check-replace FILE
//       the checks made before a run: prints the refusal, exit code 4, or
//       nothing, exit code 0
//
// Exit code 0 when done; 3 after a file error, whose message goes to
// standard output; 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/FormControls.h"
#include "report/ReportFiles.h"
#include "report/FileRules.h"
#include "report/TextFile.h"

namespace {

struct Pane : TReportPane {
  explicit Pane(std::vector<std::string> lines) : TReportPane("ReportRichEdit", {}) { SetLines(std::move(lines)); }
};

int Usage() {
  std::fputs("usage: report-file-helper append FILE TIMES HEADER [LINE ...]\n"
             "       report-file-helper save FILE [LINE ...]\n"
             "       report-file-helper replace FILE TEXT\n"
             "       report-file-helper check-append FILE | check-replace FILE\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 4 && args[0] == "append") {
      const int times = std::atoi(args[2].c_str());
      const Pane pane(std::vector<std::string>(args.begin() + 4, args.end()));
      std::vector<std::string> lines;
      for (int i = 1; i <= times; ++i)
        AppendBlockToReportFile(args[1], args[3] + " " + std::to_string(i), "H2", pane, lines);
      return 0;
    }
    if (args.size() == 3 && args[0] == "replace") {
      ReplaceFileWhole(args[1], args[2]);
      return 0;
    }
    if (args.size() == 2 && (args[0] == "check-append" || args[0] == "check-replace")) {
      const std::optional<FileRefusal> refusal =
          args[0] == "check-append" ? CheckAppendable(args[1]) : CheckReplaceable(args[1]);
      if (!refusal) return 0;
      std::fputs(RefusalText(*refusal).c_str(), stdout);
      return 4;
    }
    if (args.size() >= 2 && args[0] == "save") {
      SaveReportLines(Pane(std::vector<std::string>(args.begin() + 2, args.end())), args[1]);
      return 0;
    }
  } catch (const EFileError& e) {
    std::fputs(e.what(), stdout);
    return 3;
  }
  return Usage();
}
