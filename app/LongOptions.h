#pragma once
// The long options of the command line ("--name", "--name VALUE",
// "--name=VALUE", "--name ITEM ..."), taken out of the arguments before the
// one-letter switches are looked at. Each program names its options in a
// table. An argument that begins with "--" (other than "--" alone) must name
// one of them, as "--name" or "--name=VALUE": a misspelt option would
// otherwise be ignored without a word. Everything else (switches, "--", other
// arguments) stays, in order, for the switches and the window.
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

struct LongOptionSpec {
  const char* Name;  // without the leading "--"
  LongOptionKind Kind;
  // What --help shows after the name ("FILE", "PATTERN...", "A B"); empty
  // for a flag.
  const char* ValueName = "";
  // What --help says about the option, as lines broken where the help shows
  // them ('\n' between lines, none at the end); empty for an option that the
  // text of another one describes.
  const char* Help = "";
};

// The option as a help text lists it: "  --NAME VALUE", then the help's lines
// from column 25 on, the first beside the name when at least two spaces fit
// between them, else below it; every line ends with '\n'. Empty for an option
// without help.
std::string LongOptionHelpEntry(const LongOptionSpec& option);

// A command line the table cannot take: an unknown option, a value or list
// missing, or a value given to a flag. The message names the option.
class ELongOptionUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ParsedArguments {
  // Option name → its values in the order given (empty for a flag). Only the
  // options that were used are present.
  std::map<std::string, std::vector<std::string>> Options;
  // Everything else, in order: switches, and arguments that are neither.
  std::vector<std::string> Others;

  bool Has(const std::string& name) const { return Options.count(name) != 0; }
  // The option's values; empty when it was not given.
  const std::vector<std::string>& Values(const std::string& name) const;
};

// An argument that ends a List option's items: another "--" argument, or a
// one-letter switch ("-V", "/b").
bool EndsOptionItems(const std::string& argument);

// The option of `table` a user most likely meant by `name` (without "--"):
// the only option whose name begins with it, else the nearest by edit
// distance (letter case aside) if it is at most about a third of the letters
// away; empty when none is that close.
std::string NearestLongOption(const std::string& name, const std::vector<LongOptionSpec>& table);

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
ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments,
                                 const std::vector<LongOptionSpec>& table);
