/*
 * Turns the text of slice and processor-list options into checked numbers. SliceOption and
 * ProcessorListOption return a default when the option is absent, and otherwise hand its text,
 * with "--" put before the name for messages, to the parsers. Those replace a refusal of one
 * number by one quoting the whole text.
 */
#include "tools/common/NumberArguments.h"

#include <unistd.h>


SliceArgument SliceArgumentOf(const std::string& option, const std::string& text) {
  const size_t slash = text.find('/');
  const std::string what = "a slice K/N with 0 <= K < N";
  if (slash == std::string::npos) RefuseOptionValue(option, what, text);
  SliceArgument slice;
  try {
    // The count comes first because it bounds the index: "2/3" allows 0 to 2, so "3/3" is refused.
    slice.Count = WholeNumberArgument(option, text.substr(slash + 1), 1);
    slice.Index = WholeNumberArgument(option, text.substr(0, slash), 0, slice.Count - 1);
  } catch (const EToolUsage&) {
    RefuseOptionValue(option, what, text);
  }
  return slice;
}

std::vector<int> WholeNumberListArgument(const std::string& option, const std::string& text, int least, int most) {
  std::vector<int> numbers;
  const std::string what = WholeRangeText(least, most, "a comma-separated list of whole numbers");
  if (text.empty()) RefuseOptionValue(option, what, text);
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    // After a trailing comma start equals the text's size, which substr accepts; the empty item is
    // then refused.
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    try {
      numbers.push_back(WholeNumberArgument(option, item, least, most));
    } catch (const EToolUsage&) {
      RefuseOptionValue(option, what, text);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return numbers;
}

SliceArgument SliceOption(const ParsedArguments& arguments, const std::string& name) {
  if (!arguments.Has(name)) return {};
  return SliceArgumentOf("--" + name, arguments.Text(name));
}

std::vector<int> ProcessorListOption(const ParsedArguments& arguments, const std::string& name) {
  if (!arguments.Has(name)) return {};
  return WholeNumberListArgument("--" + name, arguments.Text(name), 0, LastProcessorNumber());
}

int LastProcessorNumber() {
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  // Numbers start at 0, so 4 processors give 3; a failed sysconf (-1) gives 0.
  return configured > 0 ? static_cast<int>(configured - 1) : 0;
}
