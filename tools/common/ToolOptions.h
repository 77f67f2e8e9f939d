#pragma once
// The command line of a measuring or helper program, read through the same
// option table as charpos's (platform/LongOptions.h): each tool declares its
// options with their ranges and defaults once, and gets from that --help
// (and -h), "unknown option --NAME (did you mean --OPTION?)", values given
// as "--name VALUE" or "--name=VALUE", and every number checked before it
// measures, writes or opens anything.
#include <exception>
#include <initializer_list>

#include "platform/LongOptions.h"
#include "tools/common/NumberArguments.h"

struct ToolCommandLine {
  const char* Name;   // "stable-bench": what its messages begin with
  const char* Usage;  // "usage: stable-bench [--runs R] ...\n"
  // What it does, in a sentence or more, each line ending with '\n'; may
  // refer to the table's figures as the options' help does ("{runs.default}").
  const char* About;
  LongOptionTable Options;
  // Arguments that are no option (a file, a size) are the tool's to read;
  // otherwise such an argument is refused as an unknown option.
  bool Positional = false;
};

// The tool's options with --help in front of them.
LongOptionTable ToolOptions(std::initializer_list<LongOptionSpec> options);

// Options several tools share, each with its range written once:
// --cpu C, the processor to pin to (0 to LastProcessorNumber(); not given:
// the one it starts on), and --no-pin; --helpers K, the number of helper
// processors beside the calling one.
LongOptionSpec PinProcessorOption();
LongOptionSpec NoPinOption();
LongOptionSpec HelperCountOption();

// Reads the command line with the tool's table: "-h" counts as --help; an
// argument that begins with '-' and no digit, or any argument that is no
// option of a tool without positional ones, is an unknown option
// (EToolUsage). Unless --help was asked for, the table's rules are checked
// too (CheckLongOptionRules). The result refers to tool.Options.
ParsedArguments ParseToolArguments(const ToolCommandLine& tool, int argc, char** argv);
ParsedArguments ParseToolArguments(ToolCommandLine&& tool, int argc, char** argv) = delete;

// What --help prints on standard output: the usage, the words on what it
// does, then every option with a text of its own, its figures from the
// table. Returns the exit code (0) for main to end with.
int PrintToolHelp(const ToolCommandLine& tool);

// "NAME: message" and the usage on standard error; returns ExitUsage.
int RefuseToolUsage(const ToolCommandLine& tool, const std::exception& refusal);
