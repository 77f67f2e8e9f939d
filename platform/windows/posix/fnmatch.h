#pragma once
// The shell-pattern match of POSIX for the Windows build: '*', '?' and
// bracket expressions ("[a-c]", "[!x]"), '\' quoting the next character.
// Returns 0 on a match, FNM_NOMATCH otherwise. Of the flags only
// FNM_CASEFOLD (letters match either case) is known.
#define FNM_NOMATCH 1
#define FNM_CASEFOLD 16

inline unsigned char FnmatchFolded(unsigned char c, int flags) {
  return (flags & FNM_CASEFOLD) && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

inline int fnmatch(const char* pattern, const char* string, int flags) {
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
        // Folded, a letter also matches a range of the other case.
        const unsigned char lower = FnmatchFolded(c, flags);
        const unsigned char upper = (flags & FNM_CASEFOLD) && lower >= 'a' && lower <= 'z'
                                        ? static_cast<unsigned char>(lower - 'a' + 'A')
                                        : c;
        if ((lower >= low && lower <= high) || (upper >= low && upper <= high)) in = true;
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
      matched = *p && FnmatchFolded(static_cast<unsigned char>(*p), flags) ==
                          FnmatchFolded(static_cast<unsigned char>(*string), flags);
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
