#pragma once
// The numbers on the command lines of the measuring tools, taken strictly:
// a value that is empty, has anything after the number, is out of range or
// is negative where that means nothing is a usage error naming the option
// and the value, never a default or a clamped number the run then goes on
// with unseen.
#include <string>
#include <vector>

// WholeNumberArgument and DecimalArgument, the checks of the option table.
#include "platform/LongOptions.h"

// A command line a tool cannot take; the message names the option and the
// value. The tools print it and end with ExitUsage.
using EToolUsage = ELongOptionUsage;

// "K/N": slice K of N (0 <= K < N, N at least 1); otherwise EToolUsage naming
// the option and the value.
struct SliceArgument {
  int Index = 0;
  int Count = 1;
};
SliceArgument SliceArgumentOf(const std::string& option, const std::string& text);
// The value of the option `name` as such a slice; the one slice of all when
// it is not given.
SliceArgument SliceOption(const ParsedArguments& arguments, const std::string& name);

// "A,B,...": at least one whole number, each from `least` to `most`; an empty
// item (",," or a trailing comma) is refused as well.
std::vector<int> WholeNumberListArgument(const std::string& option, const std::string& text, int least, int most);
// The value of the option `name` as such a list of processor numbers (0 to
// LastProcessorNumber()); empty when it is not given.
std::vector<int> ProcessorListOption(const ParsedArguments& arguments, const std::string& name);

// The highest processor number this machine configures, for --cpu and
// processor lists.
int LastProcessorNumber();
