#pragma once
// What a JSON text's escapes stand for, as the JSON reader (JsonReader.h)
// decodes them, and which bytes are UTF-8, as the writer (Export.h) and
// the terminal-safe texts of the standings take them.
#include <cstddef>
#include <string>

// The character a one-letter escape stands for, given the letter after the
// backslash: '"', '\\', '/', 'b', 'f', 'n', 'r', 't'; -1 for any other byte
// ('u' takes four hexadecimal digits, see JsonHexDigit).
inline int JsonEscapedCharacter(int letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
  }
}

// The value of one hexadecimal digit of a \u escape, -1 for any other byte.
inline int JsonHexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point a \u escape's code unit stands for. A high surrogate takes
// the low one of the escape right after it: `readSecond` reads that escape
// ("\u" and four digits) and returns its unit, or -1 when there is none.
// -1 for a surrogate without its other half.
template <typename ReadSecond>
long JsonCodePoint(unsigned unit, ReadSecond readSecond) {
  if (unit >= 0xDC00 && unit <= 0xDFFF) return -1;
  if (unit < 0xD800 || unit > 0xDBFF) return static_cast<long>(unit);
  const long low = readSecond();
  if (low < 0xDC00 || low > 0xDFFF) return -1;
  return 0x10000 + ((static_cast<long>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

// Appends the code point `code` (at most 0x10FFFF) in UTF-8.
inline void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at text[i]: 1 for a byte
// below 0x80, 2 to 4, or 0 when none begins there (a stray or cut-off byte,
// an overlong form, a surrogate, a value beyond U+10FFFF).
inline size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  const unsigned second = static_cast<unsigned char>(text[i + 1]);
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
      (c == 0xF4 && second >= 0x90))
    return 0;
  return length;
}
