/*
 * Sorts a command line into named options and everything else, then judges and reads the option
 * values by the rules of one table. ParseLongOptions comes first: it fills ParsedArguments and
 * stores a pointer to the table, which the later steps look options up in. CheckLongOptionRules
 * then refuses combinations, repeats and bad numbers, and Whole and Real judge a number again
 * through the same CheckedNumber when it is read. A user's mistake leaves as ELongOptionUsage,
 * while a mistake in the table or in the calling program leaves as std::logic_error.
 */
#include "platform/LongOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The names in a space-separated list.
std::vector<std::string> NamesIn(const char* list) {
  std::vector<std::string> names;
  std::string name;
  for (const char* c = list;; ++c) {
    // The terminating zero counts as a separator too, so the last name is stored before the loop
    // ends.
    if (*c == ' ' || *c == '\0') {
      // Skipping empty names lets doubled spaces pass and makes an empty list yield no names,
      // which the callers take as "no such rule".
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*c == '\0') break;
    } else {
      name += *c;
    }
  }
  return names;
}

// "--a", "--a or --b", "--a, --b or --c".
std::string OptionsSaid(const std::vector<std::string>& names) {
  std::string said;
  for (size_t i = 0; i < names.size(); ++i)
    said += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("--" + names[i]);
  return said;
}

// Guards the typed readers against a caller's slip: asking Whole for a Real option, or for a name
// the table lacks, is a program error and not a usage error.
const LongOptionSpec& NumberOption(const ParsedArguments& arguments, const std::string& name, OptionValueKind kind) {
  const LongOptionSpec* option = arguments.Table ? FindLongOption(*arguments.Table, name) : nullptr;
  if (option == nullptr || option->Value != kind)
    throw std::logic_error("--" + name + " is no " + (kind == OptionValueKind::Whole ? "whole" : "real") +
                           " number option of the table");
  return *option;
}

// The one value of an option given once, or nullptr when it was not given.
const std::string* OnlyValue(const ParsedArguments& arguments, const LongOptionSpec& option) {
  // Values returns a reference into the arguments, so the pointer returned below stays good only
  // while they live and the option's values are unchanged.
  const std::vector<std::string>& values = arguments.Values(option.Name);
  if (values.empty()) return nullptr;
  // Without Once a repeat is accepted and the last value counts.
  if (values.size() > 1 && option.Once)
    throw ELongOptionUsage(std::string("--") + option.Name + " is given more than once");
  return &values.back();
}

// The single place where a table line's range meets a text, so the check of the command line and
// the later reading cannot disagree. The casts need bounds that fit an int.
double CheckedNumber(const LongOptionSpec& option, const std::string& text) {
  const std::string name = std::string("--") + option.Name;
  if (option.Value == OptionValueKind::Whole)
    return WholeNumberArgument(name, text, static_cast<int>(option.Least), static_cast<int>(option.Most));
  return DecimalArgument(name, text, option.Least, option.Most, *option.Quantity ? option.Quantity : "a number",
                         option.AboveLeast);
}

double NumberValue(const ParsedArguments& arguments, const LongOptionSpec& option) {
  // A given value is parsed and judged on each reading, so the result is in range even if
  // CheckLongOptionRules has not run. The default is returned as the table has it, without a range
  // check.
  if (const std::string* text = OnlyValue(arguments, option)) return CheckedNumber(option, *text);
  if (!option.HasDefault) throw std::logic_error(std::string("--") + option.Name + " has no default and was not given");
  return option.Default;
}

}  // namespace

const LongOptionSpec* FindLongOption(const LongOptionTable& table, const std::string& name) {
  // Compares contents, letter case included. The pointer returned points into the table and lasts
  // only as long as its elements stay in place.
  const auto it = std::find_if(table.begin(), table.end(), [&](const LongOptionSpec& s) { return name == s.Name; });
  return it == table.end() ? nullptr : &*it;
}

std::string OptionFigureText(double figure) {
  char text[64];
  // Ten significant digits print 2147483647 in full, where the default six would give 2.14748e+09;
  // 5.0 still comes out as "5".
  std::snprintf(text, sizeof text, "%.10g", figure);
  return text;
}

// Copies the text piece by piece, replacing each reference on the way. In "N is {runs.least}." the
// brace opens at 5, the dot is at 10 and the closing brace at 16, which gives the name "runs" and
// the figure "least". A brace cannot be written literally, since each '{' must start a valid
// reference.
std::string ExpandOptionFigures(const std::string& text, const LongOptionTable& table) {
  std::string expanded;
  for (size_t at = 0;;) {
    const size_t open = text.find('{', at);
    if (open == std::string::npos) return expanded + text.substr(at);
    const size_t close = text.find('}', open);
    const size_t dot = text.find('.', open);
    if (close == std::string::npos || dot == std::string::npos || dot > close)
      throw std::logic_error("a help text refers to no option figure at: " + text.substr(open, 40));
    const std::string name = text.substr(open + 1, dot - open - 1);
    const std::string figure = text.substr(dot + 1, close - dot - 1);
    const LongOptionSpec* option = FindLongOption(table, name);
    const bool number = option && (option->Value == OptionValueKind::Whole || option->Value == OptionValueKind::Real);
    double value = 0;
    // A figure counts only if it says something: a default must be set, and an infinite bound or a
    // whole number's most of INT_MAX stands for no limit, so referring to one is an error.
    if (number && figure == "default" && option->HasDefault)
      value = option->Default;
    else if (number && figure == "least" && std::isfinite(option->Least))
      value = option->Least;
    else if (number && figure == "most" && std::isfinite(option->Most) &&
             !(option->Value == OptionValueKind::Whole && option->Most >= INT_MAX))
      value = option->Most;
    else
      throw std::logic_error("a help text refers to " + text.substr(open, close + 1 - open) +
                             ", which the option table does not hold");
    expanded += text.substr(at, open - at) + OptionFigureText(value);
    // Continues behind the closing brace, so inserted figures are not scanned again.
    at = close + 1;
  }
}

void RefuseOptionValue(const std::string& option, const std::string& what, const std::string& text) {
  throw ELongOptionUsage(option + " needs " + what + ", not '" + text + "'");
}

std::string WholeRangeText(int least, int most, const std::string& what) {
  // INT_MAX stands for "no upper limit", so the user is not shown 2147483647 as a bound.
  if (most == INT_MAX) return what + " of at least " + std::to_string(least);
  return what + " from " + std::to_string(least) + " to " + std::to_string(most);
}

int WholeNumberArgument(const std::string& option, const std::string& text, int least, int most) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a '-' but no '+' or blanks; a '-' only counts where a
  // negative number is allowed at all.
  const bool signAllowed = least < 0;
  // The sign needs its own test because "-0" parses to 0 and would pass a range that starts at 0.
  // For "12x" the parser stops before the end, and a number too large for int sets the error; both
  // are refused.
  int number = 0;
  const auto [stop, error] = std::from_chars(begin, end, number);
  if (text.empty() || (text[0] == '-' && !signAllowed) || error != std::errc() || stop != end || number < least ||
      number > most)
    RefuseOptionValue(option, WholeRangeText(least, most), text);
  return number;
}

double DecimalArgument(const std::string& option, const std::string& text, double least, double most,
                       const std::string& quantity, bool aboveLeast) {
  std::string range = quantity + (aboveLeast ? " above " : " from ") + OptionFigureText(least);
  if (!aboveLeast || std::isfinite(most)) range += (aboveLeast ? " and at most " : " to ") + OptionFigureText(most);
  // Needed beside from_chars, which would take a leading '-' as well as "inf" and "nan". A lone
  // "." passes this test but fails in from_chars.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                     text.find('.') == text.rfind('.');
  double number = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  // Compared only once it is a plain number: "nan" parses, and an ordered
  // comparison with it would raise the invalid operation the tool's x87
  // control word unmasks.
  if (!plain || error != std::errc() || stop != text.data() + text.size() ||
      !(aboveLeast ? number > least : number >= least) || !(number <= most))
    RefuseOptionValue(option, range, text);
  return number;
}

int ParsedArguments::Whole(const std::string& name) const {
  // The table keeps its figures as double, which holds a 32-bit int exactly, so the cast back
  // loses nothing.
  return static_cast<int>(NumberValue(*this, NumberOption(*this, name, OptionValueKind::Whole)));
}

double ParsedArguments::Real(const std::string& name) const {
  return NumberValue(*this, NumberOption(*this, name, OptionValueKind::Real));
}

std::string ParsedArguments::Text(const std::string& name, const std::string& fallback) const {
  const std::vector<std::string>& values = Values(name);
  return values.empty() ? fallback : values.back();
}

void CheckLongOptionRules(const ParsedArguments& arguments) {
  if (arguments.Table == nullptr) throw std::logic_error("arguments checked without their option table");
  const LongOptionTable& table = *arguments.Table;
  // This pass finishes for all options before a value is judged. One given partner out of the list
  // is enough.
  for (const LongOptionSpec& option : table) {
    if (!arguments.Has(option.Name)) continue;
    const std::string name = std::string("--") + option.Name;
    const std::vector<std::string> partners = NamesIn(option.GoesWith);
    if (!partners.empty() &&
        std::none_of(partners.begin(), partners.end(), [&](const std::string& p) { return arguments.Has(p); }))
      throw ELongOptionUsage(name + " goes with " + OptionsSaid(partners));
  }
  for (const LongOptionSpec& option : table) {
    if (!arguments.Has(option.Name)) continue;
    // Called for text and file options too, since it is what refuses a repeated option marked
    // Once.
    const std::string* text = OnlyValue(arguments, option);
    if (text && (option.Value == OptionValueKind::Whole || option.Value == OptionValueKind::Real))
      CheckedNumber(option, *text);
  }
  // Last: a wrong value is the more particular mistake, worth saying first.
  for (const LongOptionSpec& option : table) {
    if (!arguments.Has(option.Name)) continue;
    // The table order decides which option is named first, not the order on the command line.
    // Naming the exclusion on one of the two options is enough to refuse the pair.
    for (const std::string& other : NamesIn(option.Excludes)) {
      if (!arguments.Has(other)) continue;
      std::string text = *option.ExcludesText ? option.ExcludesText : "does not go with --%s";
      // Only the option's bare name is put in, so the words in the table must carry the "--"
      // themselves.
      if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, other);
      throw ELongOptionUsage(std::string("--") + option.Name + " " + text);
    }
  }
}

std::string Lowercase(std::string text) {
  // The detour through unsigned char matters: tolower is undefined for negative values other than
  // EOF, which a plain char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits from the first i letters of a to the first j letters of b. Row
  // and column 0 stand for pure deleting and inserting.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two swapped neighbours cost one edit instead of two: "rusn" is 1 away from "runs".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

const std::vector<std::string>& ParsedArguments::Values(const std::string& name) const {
  // Static, so that the reference returned for an option not given stays valid after the call.
  static const std::vector<std::string> none;
  const auto it = Options.find(name);
  return it == Options.end() ? none : it->second;
}

std::string NearestLongOption(const std::string& name, const LongOptionTable& table) {
  const std::string given = Lowercase(name);
  // An empty name, as from "--=x", is the start of every option's name and would otherwise point
  // at an arbitrary one.
  if (given.empty()) return {};
  // The start of exactly one option's name means that option.
  const LongOptionSpec* started = nullptr;
  int starts = 0;
  for (const LongOptionSpec& option : table)
    if (std::string(option.Name).rfind(given, 0) == 0) {
      started = &option;
      ++starts;
    }
  // With several matches the start is ambiguous and the distance decides.
  if (starts == 1) return started->Name;
  // Otherwise the closest name, when it is close enough not to be a guess:
  // one edit in a short name, up to a third of the letters in a longer one.
  const size_t allowed = std::max<size_t>(1, (given.size() + 2) / 3);
  const LongOptionSpec* nearest = nullptr;
  // Starting one above the limit makes the strict comparison below accept exactly the distances up
  // to the limit; among equals the first in the table wins.
  size_t best = allowed + 1;
  for (const LongOptionSpec& option : table) {
    const size_t distance = EditDistance(given, option.Name);
    if (distance < best) {
      best = distance;
      nearest = &option;
    }
  }
  return nearest == nullptr ? std::string() : nearest->Name;
}

bool EndsOptionItems(const std::string& argument) {
  if (argument.rfind("--", 0) == 0) return true;
  // Only a letter makes a switch, so "-5" and a longer argument such as "/tmp" remain items of the
  // list.
  return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
         std::isalpha(static_cast<unsigned char>(argument[1]));
}

std::string LongOptionHelpEntry(const LongOptionSpec& option, const LongOptionTable& table) {
  constexpr size_t TextColumn = 24;
  // ExpandOptionFigures needs a table to look in, so without one the option stands in a table of
  // its own and can refer to its own figures.
  const std::string help = ExpandOptionFigures(option.Help, table.empty() ? LongOptionTable{option} : table);
  if (help.empty()) return {};
  std::string entry = std::string("  --") + option.Name;
  if (*option.ValueName) entry += std::string(" ") + option.ValueName;
  // "  --runs N" has 10 characters and gets 14 spaces; from 23 characters on, fewer than two
  // spaces would be left and the help starts on the next line.
  if (entry.size() + 2 <= TextColumn)
    entry.append(TextColumn - entry.size(), ' ');
  else
    entry += "\n" + std::string(TextColumn, ' ');
  for (size_t start = 0;;) {
    const size_t end = help.find('\n', start);
    entry += help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
    entry.append(TextColumn, ' ');
  }
  return entry;
}

ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments, const LongOptionTable& table) {
  ParsedArguments parsed;
  // Only the address is kept, which is why the table has to outlive the result.
  parsed.Table = &table;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
      parsed.Others.push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    // Cut at the first '=', so a value may contain more of them: "--name=a=b" gives the value
    // "a=b". In "--runs=5" the sign is at 6, leaving 4 letters for the name.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOptionSpec* option = FindLongOption(table, name);
    if (option == nullptr) {
      std::string message = "unknown option " + (name.empty() ? argument : "--" + name);
      const std::string nearest = NearestLongOption(name, table);
      if (!nearest.empty()) message += " (did you mean --" + nearest + "?)";
      throw ELongOptionUsage(message);
    }
    // The lookup creates the entry, and that alone makes Has true for a flag or an OptionalList
    // without items. A repeated option finds its earlier values here and appends to them.
    std::vector<std::string>& values = parsed.Options[name];
    switch (option->Kind) {
      case LongOptionKind::Flag:
        if (equals != std::string::npos) throw ELongOptionUsage("--" + name + " takes no value");
        break;
      case LongOptionKind::Value:
        if (equals != std::string::npos) {
          values.push_back(argument.substr(equals + 1));
        } else {
          // The value may look like anything but another option.
          if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
            throw ELongOptionUsage("--" + name + " needs a value");
          // Advancing i consumes the value, so the loop does not meet it again as an argument. A
          // single '-' in front is accepted here, which lets negative numbers through to the range
          // check.
          values.push_back(arguments[++i]);
        }
        // An empty number is judged as a number, by its range's words.
        if (values.back().empty() && option->Value != OptionValueKind::Whole && option->Value != OptionValueKind::Real)
          throw ELongOptionUsage("--" + name + " needs a value");
        break;
      case LongOptionKind::List:
      case LongOptionKind::OptionalList: {
        // Earlier uses of the same option may have left items, so only those added from here on
        // count for this use.
        const size_t before = values.size();
        if (equals != std::string::npos) values.push_back(argument.substr(equals + 1));
        while (i + 1 < arguments.size() && !EndsOptionItems(arguments[i + 1])) values.push_back(arguments[++i]);
        // "--check=" adds one empty item, which counts as none even if more items follow. An
        // OptionalList may stand alone, but with an '=' it too must name something.
        const bool none = values.size() == before || (equals != std::string::npos && values[before].empty());
        if (none && option->Kind == LongOptionKind::OptionalList && equals == std::string::npos) break;
        if (none)
          throw ELongOptionUsage("--" + name + " needs at least one item");
        break;
      }
    }
  }
  return parsed;
}
