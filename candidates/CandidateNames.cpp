#include "candidates/CandidateNames.h"

#include <cstdio>

#include "platform/Failure.h"

bool IsRowName(const std::string& name) {
  // By byte ranges, not isalnum: the tool's locale must not widen the rule.
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  for (const char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string ShownName(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': shown += "\\r"; continue;
      case '\n': shown += "\\n"; continue;
      case '\t': shown += "\\t"; continue;
      case '\\': shown += "\\\\"; continue;
      default: break;
    }
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    shown += escape;
  }
  return shown;
}

void RefuseUnfitRowNames(const std::string& path, const std::vector<std::string>& names) {
  std::string unfit;
  int unfitCount = 0;
  for (const std::string& name : names)
    if (!IsRowName(name)) unfit += (unfitCount++ ? ", \"" : "\"") + ShownName(name) + "\"";
  if (unfitCount == 0) return;
  throw EFailure(path + ": " + (unfitCount == 1 ? "exports a function named " : "exports functions named ") + unfit +
                 (unfitCount == 1 ? ", which cannot be a row" : ", which cannot be rows") +
                 ": a row's name is letters, digits and underscores only");
}
