#pragma once
// The long options of a command line ("--name", "--name VALUE",
// "--name=VALUE", "--name ITEM ..."), taken out of the arguments before the
// one-letter switches are looked at, and the table that carries each
// option's rules: its value's kind, default and range, and which options it
// goes with or not. Each program (charpos and every measuring tool) names its
// options in such a table; the checks, the readers of the values and the
// defaults and ranges --help shows all come from it, so that each is written
// once. An argument that begins with "--" (other than "--" alone) must name
// one of them, as "--name" or "--name=VALUE": a misspelt option would
// otherwise be ignored without a word. Everything else (switches, "--", other
// arguments) stays, in order, for the switches and the window.
#include <climits>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

enum class LongOptionKind {
  Flag,   // "--list": no value
  Value,  // "--candidate FILE" or "--candidate=FILE": one value per use, may repeat
  List,   // "--check A B ...": the following items up to the next option; at least one
  OptionalList,  // "--counts" alone, or "--counts A B ...": as List, with no item allowed
};

// What the value of a Value option must be. Text and File values are taken
// as they stand (a file is judged where it is opened); Whole and Real values
// are checked against the option's range when the command line is checked.
enum class OptionValueKind {
  Text,
  File,
  Whole,  // decimal digits, a '-' only where the range goes below 0
  Real,   // digits and at most one '.', whatever the locale: no sign, exponent, "inf" or "nan"
};

struct LongOptionSpec {
  const char* Name;  // without the leading "--"
  LongOptionKind Kind;
  // What --help shows after the name ("FILE", "PATTERN...", "A B"); empty
  // for a flag.
  const char* ValueName = "";
  // What --help says about the option, as lines broken where the help shows
  // them ('\n' between lines, none at the end); empty for an option that the
  // text of another one describes. "{NAME.default}", "{NAME.least}" and
  // "{NAME.most}" stand for those figures of option NAME of the same table,
  // so that a default or a range is written only in the table.
  const char* Help = "";

  OptionValueKind Value = OptionValueKind::Text;
  // What a number must be, in the refusal's words ("a number of seconds",
  // "a percentage"); empty: "a whole number" or "a number".
  const char* Quantity = "";
  double Least = -std::numeric_limits<double>::infinity();
  double Most = std::numeric_limits<double>::infinity();
  bool AboveLeast = false;  // the least itself is refused ("above 0")
  bool HasDefault = false;
  double Default = 0;
  // Given at most once (every number is): two values would leave the user
  // guessing which one counted.
  bool Once = false;
  // Names (space-separated, without "--") of which at least one must be
  // given beside this option: "--runs goes with --bench".
  const char* GoesWith = "";
  // Names of options this one is refused beside, and the words after
  // "--NAME " that say so, with "%s" for the other option's name; empty
  // words: "does not go with --%s".
  const char* Excludes = "";
  const char* ExcludesText = "";

  // The rules, one call each, so that a table line reads as a sentence:
  //   LongOptionSpec{"runs", LongOptionKind::Value, "N"}.Whole(2).Defaults(5).With("bench")
  // A whole number; a most of INT_MAX is none ("of at least 2").
  constexpr LongOptionSpec Whole(double least, double most = INT_MAX) const {
    LongOptionSpec s = *this;
    s.Value = OptionValueKind::Whole, s.Least = least, s.Most = most, s.Once = true;
    return s;
  }
  constexpr LongOptionSpec Real(double least, double most, const char* quantity = "") const {
    LongOptionSpec s = *this;
    s.Value = OptionValueKind::Real, s.Least = least, s.Most = most, s.Quantity = quantity, s.Once = true;
    return s;
  }
  // A number above `least`, with no most.
  constexpr LongOptionSpec RealAbove(double least, const char* quantity = "") const {
    LongOptionSpec s = Real(least, std::numeric_limits<double>::infinity(), quantity);
    s.AboveLeast = true;
    return s;
  }
  constexpr LongOptionSpec File() const {
    LongOptionSpec s = *this;
    s.Value = OptionValueKind::File;
    return s;
  }
  constexpr LongOptionSpec Defaults(double value) const {
    LongOptionSpec s = *this;
    s.HasDefault = true, s.Default = value;
    return s;
  }
  constexpr LongOptionSpec GivenOnce() const {
    LongOptionSpec s = *this;
    s.Once = true;
    return s;
  }
  constexpr LongOptionSpec With(const char* names) const {
    LongOptionSpec s = *this;
    s.GoesWith = names;
    return s;
  }
  constexpr LongOptionSpec Without(const char* names, const char* text = "") const {
    LongOptionSpec s = *this;
    s.Excludes = names, s.ExcludesText = text;
    return s;
  }
};

using LongOptionTable = std::vector<LongOptionSpec>;

// The option of that name in `table`; nullptr when there is none.
const LongOptionSpec* FindLongOption(const LongOptionTable& table, const std::string& name);

// A figure as help and refusals show it: "5", "0.1", "600", "2147483647".
std::string OptionFigureText(double figure);

// The help text with every "{NAME.default}", "{NAME.least}" and
// "{NAME.most}" replaced by that figure of option NAME in `table`.
// std::logic_error naming the reference when the option is not in the table
// or has no such figure: a help text must not show a brace.
std::string ExpandOptionFigures(const std::string& text, const LongOptionTable& table);

// The option as a help text lists it: "  --NAME VALUE", then the help's lines
// from column 25 on, the first beside the name when at least two spaces fit
// between them, else below it; every line ends with '\n'; figures referred
// to are those of `table` (by default only the option's own). Empty for an
// option without help.
std::string LongOptionHelpEntry(const LongOptionSpec& option, const LongOptionTable& table = {});

// A command line the table cannot take: an unknown option, a value or list
// missing, or a value given to a flag. The message names the option.
class ELongOptionUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ParsedArguments {
  // The table the arguments were read with (ParseLongOptions sets it): the
  // readers below take the defaults and ranges from it.
  const LongOptionTable* Table = nullptr;
  // Option name → its values in the order given (empty for a flag). Only the
  // options that were used are present.
  std::map<std::string, std::vector<std::string>> Options;
  // Everything else, in order: switches, and arguments that are neither.
  std::vector<std::string> Others;

  bool Has(const std::string& name) const { return Options.count(name) != 0; }
  // The option's values; empty when it was not given.
  const std::vector<std::string>& Values(const std::string& name) const;

  // The value of a Whole or Real option, checked against its range, or the
  // table's default when it was not given. ELongOptionUsage naming the option
  // and the value when it is no such number or given twice; std::logic_error
  // for an option that is not a number of the table or has no default and
  // was not given (ask Has first).
  int Whole(const std::string& name) const;
  double Real(const std::string& name) const;
  // The last value given of a Value option, or `fallback`.
  std::string Text(const std::string& name, const std::string& fallback = "") const;
};

// An argument that ends a List option's items: another "--" argument, or a
// one-letter switch ("-V", "/b").
bool EndsOptionItems(const std::string& argument);

// ELongOptionUsage "OPTION needs WHAT, not 'TEXT'".
[[noreturn]] void RefuseOptionValue(const std::string& option, const std::string& what, const std::string& text);
// "a whole number of at least LEAST", or "... from LEAST to MOST" when `most`
// is below INT_MAX; `what` in place of "a whole number".
std::string WholeRangeText(int least, int most, const std::string& what = "a whole number");

// The whole of `text` as a whole number from `least` to `most`: decimal
// digits only, a '-' in front only where `least` is below 0. Otherwise
// ELongOptionUsage "OPTION needs a whole number of at least LEAST, not
// 'TEXT'" ("from LEAST to MOST" when `most` is below INT_MAX).
int WholeNumberArgument(const std::string& option, const std::string& text, int least, int most = INT_MAX);

// The whole of `text` as a plain decimal number (digits and at most one '.',
// whatever the locale: no sign, exponent, "inf" or "nan") from `least` to
// `most`; otherwise ELongOptionUsage "OPTION needs QUANTITY from LEAST to
// MOST, not 'TEXT'" (QUANTITY "a number" unless given; "above LEAST" when
// `aboveLeast`, then without a most when `most` is infinite).
double DecimalArgument(const std::string& option, const std::string& text, double least, double most,
                       const std::string& quantity = "a number", bool aboveLeast = false);

// The rules of `table` that need only the options given, in this order: an
// option without any of those it goes with ("--runs goes with --bench",
// "--budget goes with --bench or --compare"; so that a value is judged only
// where the option belongs), an option given once that was given again
// ("--runs is given more than once"), a number out of its range or no number
// at all, and last an option beside one it excludes. ELongOptionUsage naming
// the option (and the value) at fault.
void CheckLongOptionRules(const ParsedArguments& arguments);

// The option of `table` a user most likely meant by `name` (without "--"):
// the only option whose name begins with it, else the nearest by edit
// distance (letter case aside) if it is at most about a third of the letters
// away; empty when none is that close.
std::string NearestLongOption(const std::string& name, const LongOptionTable& table);

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`:
// a misspelt option or name is mostly one or two of them away from the meant
// one.
size_t EditDistance(const std::string& a, const std::string& b);
// The text with its ASCII letters in lower case.
std::string Lowercase(std::string text);

// An argument beginning with "--" that names no option of `table` raises
// ELongOptionUsage "unknown option --NAME", with "(did you mean --OPTION?)"
// when NearestLongOption finds one. "--" alone and every argument that does
// not begin with "--" go to Others: the window ignores what it does not know.
// The result refers to `table`, which must outlive it (hence no temporary).
ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments, const LongOptionTable& table);
ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments, LongOptionTable&& table) = delete;
