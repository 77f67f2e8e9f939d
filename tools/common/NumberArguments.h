#pragma once
// The numbers on the command lines of the measuring tools, taken strictly:
// a value that is empty, has anything after the number, is out of range or
// is negative where that means nothing is a usage error naming the option
// and the value, never a default or a clamped number the run then goes on
// with unseen.
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

// A command line a tool cannot take; the message names the option and the
// value. The tools print it and end with ExitUsage.
class EToolUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of `text` as a whole number from `least` to `most`: decimal
// digits only, a '-' in front only where `least` is below 0. Otherwise
// EToolUsage "OPTION needs a whole number of at least LEAST, not 'TEXT'"
// ("from LEAST to MOST" when `most` is below INT_MAX).
int WholeNumberArgument(const std::string& option, const std::string& text, int least, int most = INT_MAX);

// The whole of `text` as a plain decimal number (digits and at most one '.',
// whatever the locale: no sign, exponent, "inf" or "nan") from `least` to
// `most`; otherwise EToolUsage "OPTION needs a number from LEAST to MOST,
// not 'TEXT'".
double DecimalArgument(const std::string& option, const std::string& text, double least, double most);

// "K/N": slice K of N (0 <= K < N, N at least 1); otherwise EToolUsage naming
// the option and the value.
struct SliceArgument {
  int Index = 0;
  int Count = 1;
};
SliceArgument SliceArgumentOf(const std::string& option, const std::string& text);

// "A,B,...": at least one whole number, each from `least` to `most`; an empty
// item (",," or a trailing comma) is refused as well.
std::vector<int> WholeNumberListArgument(const std::string& option, const std::string& text, int least, int most);

// The value of the option at argv[i]: argv[i + 1], with `i` moved onto it;
// EToolUsage "OPTION needs a value" when the command line ends there.
std::string OptionValue(int argc, char** argv, int& i);

// The highest processor number this machine configures, for --cpu and
// processor lists.
int LastProcessorNumber();
