/*
 * Builds a tool's option table, reads its command line against that table and prints its help or a
 * refusal. ParseToolArguments lets ParseLongOptions take the options first, then sorts what is
 * left over into -h, refused arguments and positional ones. The caller looks for "help" in the
 * result before using other values.
 */
#include "tools/common/ToolOptions.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ExitCodes.h"

LongOptionTable ToolOptions(std::initializer_list<LongOptionSpec> options) {
  LongOptionTable table{{"help", LongOptionKind::Flag, "", "print this text and end (-h as well)"}};
  table.insert(table.end(), options.begin(), options.end());
  return table;
}

LongOptionSpec PinProcessorOption() {
  // The upper bound is asked of the running machine each time the option is built.
  return LongOptionSpec{"cpu", LongOptionKind::Value, "C", "the processor to pin to (default: the one it starts on)"}
      .Whole(0, LastProcessorNumber());
}

LongOptionSpec NoPinOption() {
  return {"no-pin", LongOptionKind::Flag, "", "leave the thread unpinned, to see what pinning is worth"};
}

LongOptionSpec HelperCountOption() {
  return LongOptionSpec{"helpers", LongOptionKind::Value, "K", "helper processors beside the calling one"}.Whole(
      0, LastProcessorNumber());
}

ParsedArguments ParseToolArguments(const ToolCommandLine& tool, int argc, char** argv) {
  ParsedArguments parsed = ParseLongOptions(std::vector<std::string>(argv + 1, argv + argc), tool.Options);
  std::vector<std::string> positional;
  for (const std::string& argument : parsed.Others) {
    if (argument == "-h") {
      // Indexing alone creates the entry, which makes Has("help") true below.
      parsed.Options["help"];
      continue;
    }
    // A misspelt option is never taken for a file name (which might then be
    // written over) or let pass; a negative number is left to the tool's
    // check of its range.
    const bool optionLike =
        argument.size() > 1 && argument[0] == '-' && !std::isdigit(static_cast<unsigned char>(argument[1]));
    // With positional arguments allowed, "-x" is refused, while "-5" and a lone "-" pass.
    if (!tool.Positional || optionLike)
      throw EToolUsage("unknown option " + argument);
    positional.push_back(argument);
  }
  parsed.Others = positional;
  // Checked after the loop, since -h may only turn up there.
  if (!parsed.Has("help")) CheckLongOptionRules(parsed);
  return parsed;
}

int PrintToolHelp(const ToolCommandLine& tool) {
  std::string text = std::string(tool.Usage) + ExpandOptionFigures(tool.About, tool.Options) + "\nOptions:\n";
  for (const LongOptionSpec& option : tool.Options) text += LongOptionHelpEntry(option, tool.Options);
  std::fputs(text.c_str(), stdout);
  return ExitSuccess;
}

int RefuseToolUsage(const ToolCommandLine& tool, const std::exception& refusal) {
  // Usage brings its own line end.
  std::fprintf(stderr, "%s: %s\n%s", tool.Name, refusal.what(), tool.Usage);
  return ExitUsage;
}
