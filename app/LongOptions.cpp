#include "app/LongOptions.h"

#include <algorithm>
#include <cctype>

namespace {

const LongOptionSpec* FindOption(const std::vector<LongOptionSpec>& table, const std::string& name) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const LongOptionSpec& s) { return name == s.Name; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<std::string>& ParsedArguments::Values(const std::string& name) const {
  static const std::vector<std::string> none;
  const auto it = Options.find(name);
  return it == Options.end() ? none : it->second;
}

bool EndsOptionItems(const std::string& argument) {
  if (argument.rfind("--", 0) == 0) return true;
  return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
         std::isalpha(static_cast<unsigned char>(argument[1]));
}

ParsedArguments ParseLongOptions(const std::vector<std::string>& arguments,
                                 const std::vector<LongOptionSpec>& table) {
  ParsedArguments parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
      parsed.Others.push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOptionSpec* option = FindOption(table, name);
    if (option == nullptr) {
      parsed.Others.push_back(argument);
      continue;
    }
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
          values.push_back(arguments[++i]);
        }
        if (values.back().empty()) throw ELongOptionUsage("--" + name + " needs a value");
        break;
      case LongOptionKind::List: {
        const size_t before = values.size();
        if (equals != std::string::npos) values.push_back(argument.substr(equals + 1));
        while (i + 1 < arguments.size() && !EndsOptionItems(arguments[i + 1])) values.push_back(arguments[++i]);
        if (values.size() == before || (equals != std::string::npos && values[before].empty()))
          throw ELongOptionUsage("--" + name + " needs at least one item");
        break;
      }
    }
  }
  return parsed;
}
