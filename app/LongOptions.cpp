/*
 * Splits a command line into long options, checked against a table, and all other arguments, which
 * keep their order. ParseLongOptions walks the arguments by index because an option may consume
 * the ones after it; the option's kind decides how many. A name missing from the table goes to
 * NearestLongOption, which ranks the table by EditDistance, and errors leave as ELongOptionUsage.
 * The help entries are laid out from the same table.
 */
#include "app/LongOptions.h"

#include <algorithm>
#include <cctype>

namespace {

const LongOptionSpec* FindOption(const std::vector<LongOptionSpec>& table, const std::string& name) {
  // Matches the exact name, case included. The pointer leads into `table` and is valid only as
  // long as that is.
  const auto it = std::find_if(table.begin(), table.end(), [&](const LongOptionSpec& s) { return name == s.Name; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::string Lowercase(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// d[i][j] is the cost of turning the first i characters of `a` into the first j of `b`, by
// inserting, deleting, replacing or swapping neighbours, each costing 1. "bnech" to "bench" is 1
// through the swap; without it, it would be 2.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// An absent option and one given without values both yield an empty list. The static vector keeps
// the returned reference valid when there is no entry.
const std::vector<std::string>& ParsedArguments::Values(const std::string& name) const {
  static const std::vector<std::string> none;
  const auto it = Options.find(name);
  return it == Options.end() ? none : it->second;
}

std::string NearestLongOption(const std::string& name, const std::vector<LongOptionSpec>& table) {
  const std::string given = Lowercase(name);
  if (given.empty()) return {};
  // The start of exactly one option's name means that option.
  const LongOptionSpec* started = nullptr;
  int starts = 0;
  for (const LongOptionSpec& option : table)
    if (std::string(option.Name).rfind(given, 0) == 0) {
      started = &option;
      ++starts;
    }
  // "val" starts only validate, so that is the answer however many letters are missing.
  if (starts == 1) return started->Name;
  // Otherwise the closest name, when it is close enough not to be a guess:
  // one edit in a short name, up to a third of the letters in a longer one.
  const size_t allowed = std::max<size_t>(1, (given.size() + 2) / 3);
  const LongOptionSpec* nearest = nullptr;
  // One past the limit, so the strict test below admits exactly `allowed` edits. Four letters
  // allow (4 + 2) / 3 = 2. On a tie the earlier option stays.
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

// "-B" and "/C" end a list, while "-5", "-CB" and "/tmp/x" are items of it.
bool EndsOptionItems(const std::string& argument) {
  if (argument.rfind("--", 0) == 0) return true;
  return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
         std::isalpha(static_cast<unsigned char>(argument[1]));
}

std::string LongOptionHelpEntry(const LongOptionSpec& option) {
  // At least two spaces separate option and text, so a head of up to 22 characters shares the
  // line; a longer one puts the text on the next.
  constexpr size_t TextColumn = 24;
  const std::string help = option.Help;
  if (help.empty()) return {};
  std::string entry = std::string("  --") + option.Name;
  if (*option.ValueName) entry += std::string(" ") + option.ValueName;
  if (entry.size() + 2 <= TextColumn)
    entry.append(TextColumn - entry.size(), ' ');
  else
    entry += "\n" + std::string(TextColumn, ' ');
  for (size_t start = 0;;) {
    const size_t end = help.find('\n', start);
    entry += help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    // Leaves before the indent is added, so no stray spaces follow the last line.
    if (end == std::string::npos) break;
    start = end + 1;
    entry.append(TextColumn, ' ');
  }
  return entry;
}

ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments,
                                 const std::vector<LongOptionSpec>& table) {
  ParsedArguments parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A bare "--" is an ordinary argument here; options after it are still parsed.
    if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
      parsed.Others.push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOptionSpec* option = FindOption(table, name);
    if (option == nullptr) {
      std::string message = "unknown option " + (name.empty() ? argument : "--" + name);
      const std::string nearest = NearestLongOption(name, table);
      if (!nearest.empty()) message += " (did you mean --" + nearest + "?)";
      throw ELongOptionUsage(message);
    }
    // Creates the entry even when no value follows, and a repeated option adds to the same list.
    std::vector<std::string>& values = parsed.Options[name];
    switch (option->Kind) {
      case LongOptionKind::Flag:
        if (equals != std::string::npos) throw ELongOptionUsage("--" + name + " takes no value");
        break;
      case LongOptionKind::Value:
        // After '=' the value may itself begin with "--"; as a separate argument it may not.
        if (equals != std::string::npos) {
          values.push_back(argument.substr(equals + 1));
        } else {
          // The value may look like anything but another option.
          if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
            throw ELongOptionUsage("--" + name + " needs a value");
          values.push_back(arguments[++i]);
        }
        if (values.back().empty()) throw ELongOptionUsage("--" + name + " needs a value");
        break;
      case LongOptionKind::List:
      case LongOptionKind::OptionalList: {
        // Only items added by this occurrence count, so "--bench A --bench" fails at the second
        // one.
        const size_t before = values.size();
        if (equals != std::string::npos) values.push_back(argument.substr(equals + 1));
        while (i + 1 < arguments.size() && !EndsOptionItems(arguments[i + 1])) values.push_back(arguments[++i]);
        // An empty item right after '=' counts as none, even when more items follow.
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
