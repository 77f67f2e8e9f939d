#include "report/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two strings run in parallel: n is at index 5 of the letters, and index 5 of the meanings is
// a line feed. Whatever is not in the first string must give -1.
TEST(JsonText, OneLetterEscapesAndNothingElse) {
  const std::string letters = "\"\\/bfnrt";
  const std::string meant = "\"\\/\b\f\n\r\t";
  for (int byte = -1; byte < 256; ++byte) {
    const size_t at = byte >= 0 ? letters.find(static_cast<char>(byte)) : std::string::npos;
    const int expected = at == std::string::npos || byte == 0 ? -1 : static_cast<unsigned char>(meant[at]);
    EXPECT_EQ(JsonEscapedCharacter(byte), expected) << byte;
  }
}

TEST(JsonText, HexDigitsOfBothCases) {
  for (int byte = -1; byte < 256; ++byte) {
    int expected = -1;
    if (byte >= '0' && byte <= '9') expected = byte - '0';
    if (byte >= 'a' && byte <= 'f') expected = byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') expected = byte - 'A' + 10;
    EXPECT_EQ(JsonHexDigit(byte), expected) << byte;
  }
}

// Each side of every boundary between the lengths of UTF-8 sequences.
TEST(JsonText, Utf8AtEveryLengthBoundary) {
  // The neighbours matter: 0x7FF is the last code of two bytes and 0x800 the first of three.
  const struct {
    unsigned Code;
    const char* Bytes;
  } cases[] = {
      {0x00, "\x00"},         {0x41, "A"},
      {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},    {0x800, "\xE0\xA0\x80"},
      {0xE9, "\xC3\xA9"},     {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // The text already there shows that AppendUtf8 adds to the string and does not replace it.
    std::string out = "x";
    AppendUtf8(out, c.Code);
    std::string expected = "x";
    // A C string ends at its first zero byte, so appending Bytes would add nothing for code 0.
    if (c.Code == 0)
      expected.push_back('\0');
    else
      expected += c.Bytes;
    EXPECT_EQ(out, expected) << std::hex << c.Code;
  }
}

// A pair of surrogates is one code point; either half alone is none, and the
// second escape is read only after a high surrogate.
TEST(JsonText, SurrogatesOnlyInPairs) {
  // A pair gives 0x10000 plus ten bits from each half: for 0xD83D and 0xDE00 that is 0x10000 +
  // 0xF400 + 0x200 = 0x1F600.
  const struct {
    unsigned First;
    long Second;  // what the escape after it holds; -1: none
    long Expected;
    bool ReadsSecond;
  } cases[] = {
      {0x0041, 0xDC00, 0x41, false},      {0xD7FF, -1, 0xD7FF, false},    {0xE000, -1, 0xE000, false},
      {0xFFFF, -1, 0xFFFF, false},        {0xD800, 0xDC00, 0x10000, true}, {0xD83D, 0xDE00, 0x1F600, true},
      {0xDBFF, 0xDFFF, 0x10FFFF, true},   {0xDC00, 0xDC00, -1, false},    {0xDFFF, -1, -1, false},
      {0xD800, -1, -1, true},             {0xD800, 0xD800, -1, true},     {0xD800, 0x0041, -1, true},
      {0xD800, 0xE000, -1, true},
  };
  for (const auto& c : cases) {
    // Records whether the callback ran. In a reader that call consumes input, so it must not
    // happen after an ordinary character or a low surrogate.
    bool read = false;
    const long got = JsonCodePoint(c.First, [&] {
      read = true;
      return c.Second;
    });
    EXPECT_EQ(got, c.Expected) << std::hex << c.First << " " << c.Second;
    EXPECT_EQ(read, c.ReadsSecond) << std::hex << c.First;
  }
}

// The bytes the writer passes through and the standings print as they are;
// everything else is escaped by both.
TEST(JsonText, Utf8SequencesAreWellFormedOrNone) {
  const struct {
    const char* Bytes;
    size_t Length;
  } cases[] = {
      {"A", 1},           {"\x7F", 1},         {"\xC2\x80", 2},       {"\xDF\xBF", 2},
      {"\xE0\xA0\x80", 3}, {"\xED\x9F\xBF", 3}, {"\xF0\x90\x80\x80", 4}, {"\xF4\x8F\xBF\xBF", 4},
      {"\x80", 0},         {"\xC1\xBF", 0},     {"\xE0\x9F\xBF", 0},   {"\xED\xA0\x80", 0},
      {"\xF0\x8F\xBF\xBF", 0}, {"\xF4\x90\x80\x80", 0}, {"\xF5\x80\x80\x80", 0}, {"\xE2\x82", 0},
      {"\xC3" "A", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8SequenceLength(c.Bytes, 0), c.Length) << c.Bytes;
}

}  // namespace
