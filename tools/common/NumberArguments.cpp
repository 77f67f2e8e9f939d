/*
 * Turns the text of command-line options into checked numbers, or throws EToolUsage with the
 * option, the wanted form and the refused text. Slices and lists cut their text into pieces for
 * the whole-number parser, then replace its error with their own, so the message quotes the whole
 * argument and not just the bad piece.
 */
#include "tools/common/NumberArguments.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

namespace {

// Never returns, which lets the callers go straight on to use the parsed value after their check.
[[noreturn]] void Refuse(const std::string& option, const std::string& what, const std::string& text) {
  throw EToolUsage(option + " needs " + what + ", not '" + text + "'");
}

std::string WholeRange(int least, int most, const char* what = "a whole number") {
  if (most == INT_MAX) return std::string(what) + " of at least " + std::to_string(least);
  return std::string(what) + " from " + std::to_string(least) + " to " + std::to_string(most);
}

}  // namespace

int WholeNumberArgument(const std::string& option, const std::string& text, int least, int most) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a '-' but no '+' or blanks; a '-' only counts where a
  // negative number is allowed at all.
  const bool signAllowed = least < 0;
  int number = 0;
  const auto [stop, error] = std::from_chars(begin, end, number);
  // Text after the number leaves `stop` short of `end` ("12x" stops at the 'x'), and a number too
  // large for int comes back as an error, so neither is cut down to something valid.
  if (text.empty() || (text[0] == '-' && !signAllowed) || error != std::errc() || stop != end || number < least ||
      number > most)
    Refuse(option, WholeRange(least, most), text);
  return number;
}

double DecimalArgument(const std::string& option, const std::string& text, double least, double most) {
  char range[96];
  std::snprintf(range, sizeof range, "a number from %.10g to %.10g", least, most);
  // Checked apart from the parse because from_chars itself would take a '-', "inf" or "nan";
  // "1.2.3" fails on its two points.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                     text.find('.') == text.rfind('.');
  double number = 0;
  const auto [stop, error] =
      std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  if (!plain || error != std::errc() || stop != text.data() + text.size() || !(number >= least && number <= most))
    Refuse(option, range, text);
  return number;
}

SliceArgument SliceArgumentOf(const std::string& option, const std::string& text) {
  const size_t slash = text.find('/');
  const std::string what = "a slice K/N with 0 <= K < N";
  if (slash == std::string::npos) Refuse(option, what, text);
  SliceArgument slice;
  try {
    // The count comes first because it bounds the index: "2/4" allows 0 to 3 and passes, "4/4" is
    // refused.
    slice.Count = WholeNumberArgument(option, text.substr(slash + 1), 1);
    slice.Index = WholeNumberArgument(option, text.substr(0, slash), 0, slice.Count - 1);
  } catch (const EToolUsage&) {
    Refuse(option, what, text);
  }
  return slice;
}

std::vector<int> WholeNumberListArgument(const std::string& option, const std::string& text, int least, int most) {
  std::vector<int> numbers;
  const std::string what = WholeRange(least, most, "a comma-separated list of whole numbers");
  if (text.empty()) Refuse(option, what, text);
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    // After a trailing comma `start` equals the text's size, so the item is empty and the parser
    // refuses it.
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    try {
      numbers.push_back(WholeNumberArgument(option, item, least, most));
    } catch (const EToolUsage&) {
      Refuse(option, what, text);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return numbers;
}

std::string OptionValue(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw EToolUsage(std::string(argv[i]) + " needs a value");
  return argv[++i];
}

int LastProcessorNumber() {
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  // Processors number from 0, so 8 configured give 7; a failed query gives 0.
  return configured > 0 ? static_cast<int>(configured - 1) : 0;
}
