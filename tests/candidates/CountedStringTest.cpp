/*
 * Checks the memory layout of counted strings: a count at -8 and a length at -4 before the
 * characters, and a zero after them. Field reads these straight from memory, so the layout is
 * tested apart from the accessors. The same offsets are checked for heap strings and for the
 * constant form.
 */
#include "candidates/CountedString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int32_t Field(const char* p, int offset) {
  int32_t value;
  // Copying the bytes avoids reading an int32_t through a char pointer, which would break the
  // aliasing rules.
  std::memcpy(&value, p + offset, 4);
  return value;
}

TEST(CountedString, HeapLayoutHasCountLengthCharactersZeroAndSlack) {
  for (int len : {1, 2, 7, 8, 9, 255}) {
    CountedString s(len, 'x');
    const char* p = s.Data();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Field(p, -8), 1) << len;
    EXPECT_EQ(Field(p, -4), len);
    EXPECT_EQ(s.Length(), len);
    EXPECT_EQ(p[len], '\0');
    // The allocation leaves at least six readable bytes after the terminator.
    EXPECT_GE(CountedStringAllocationSize(len), size_t(8 + len + 1 + 6));
    // Length 7 needs 22 bytes and length 9 needs 24; as a multiple of 8, both come to at least 24.
    EXPECT_EQ(CountedStringAllocationSize(len) % 8, 0u);
  }
}

TEST(CountedString, EmptyIsTheNullPointer) {
  EXPECT_EQ(CountedString().Data(), nullptr);
  EXPECT_EQ(CountedString(std::string_view()).Data(), nullptr);
  EXPECT_EQ(CountedString(0, 'a').Data(), nullptr);
  EXPECT_EQ(CountedString().Length(), 0);
}

TEST(CountedString, LengthFieldCanSayZeroWhileTheCharactersStay) {
  CountedString s("a");
  s.SetLengthField(0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Data()[0], 'a');
  s.SetLengthField(5);  // beyond the allocation: refused
  EXPECT_EQ(s.Length(), 0);
}

TEST(CountedString, MovesLeaveTheSourceEmpty) {
  CountedString a("abc");
  const char* p = a.Data();
  CountedString b(std::move(a));
  // The same pointer shows that the move hands over the buffer instead of copying it.
  EXPECT_EQ(b.Data(), p);
  EXPECT_EQ(a.Data(), nullptr);
  a = std::move(b);
  EXPECT_EQ(a.View(), "abc");
}

TEST(ConstantCountedString, StaticLayoutMatchesWithCountMinusOne) {
  static constexpr ConstantCountedString text("hello");
  const char* p = text.Data();
  EXPECT_EQ(Field(p, -8), -1);
  EXPECT_EQ(Field(p, -4), 5);
  // Six bytes, so the terminating zero is compared too.
  EXPECT_EQ(std::memcmp(p, "hello", 6), 0);
  EXPECT_GE(sizeof(text), size_t(8 + 5 + 1 + 6));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&text) % 4, 0u);
}

}  // namespace
