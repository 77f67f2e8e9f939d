#pragma once
// The shell-pattern match of POSIX for the Windows build: '*', '?' and
// bracket expressions ("[a-c]", "[!x]"), '\' quoting the next character.
// Returns 0 on a match, FNM_NOMATCH otherwise; no flags are supported.
#define FNM_NOMATCH 1

inline int fnmatch(const char* pattern, const char* string, int) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*string) {
    bool matched = false;
    const char* next = pattern;
    if (*pattern == '*') {
      star = ++pattern;
      resume = string;
      continue;
    }
    if (*pattern == '?') {
      matched = true;
      next = pattern + 1;
    } else if (*pattern == '[') {
      const char* p = pattern + 1;
      const bool negated = *p == '!' || *p == '^';
      if (negated) ++p;
      bool in = false;
      bool first = true;
      while (*p && (first || *p != ']')) {
        first = false;
        const unsigned char low = static_cast<unsigned char>(*p);
        unsigned char high = low;
        if (p[1] == '-' && p[2] && p[2] != ']') {
          high = static_cast<unsigned char>(p[2]);
          p += 2;
        }
        const unsigned char c = static_cast<unsigned char>(*string);
        if (c >= low && c <= high) in = true;
        ++p;
      }
      if (*p == ']') {
        matched = in != negated;
        next = p + 1;
      } else {
        matched = *string == '[';  // no closing bracket: a plain '['
        next = pattern + 1;
      }
    } else {
      const char* p = pattern;
      if (*p == '\\' && p[1]) ++p;
      matched = *p && *p == *string;
      next = p + 1;
    }
    if (matched) {
      pattern = next;
      ++string;
    } else if (star) {
      pattern = star;
      string = ++resume;
    } else {
      return FNM_NOMATCH;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern ? FNM_NOMATCH : 0;
}
