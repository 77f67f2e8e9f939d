#pragma once
// The reference-counted 8-bit string handed to candidates.
//
// Memory around the character pointer P (little-endian):
//   P-8  int32 reference count (-1 for constant strings in static data)
//   P-4  int32 length
//   P..  the characters (any byte value, zero included)
//   P+Len  terminating zero, then at least six more readable bytes
// The empty string is the null pointer. Some candidates read up to six bytes
// past the terminating zero, so every allocation is rounded up to leave them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Bytes readable past the terminating zero that every string guarantees.
constexpr int32_t CountedStringSlack = 6;

// Owns one heap counted string (reference count 1). Move-only.
class CountedString {
 public:
  CountedString() = default;  // the empty string: null pointer
  explicit CountedString(std::string_view text);
  // `length` characters, all `fill`.
  CountedString(int32_t length, char fill);
  // A string laid out by its owner in memory of its own (the layout above,
  // at `data`), which this object does not free: for strings that must lie
  // in pages the owner can make read-only.
  static CountedString Placed(char* data, int32_t capacity);
  ~CountedString();
  CountedString(CountedString&& other) noexcept;
  CountedString& operator=(CountedString&& other) noexcept;
  CountedString(const CountedString&) = delete;
  CountedString& operator=(const CountedString&) = delete;

  // P, or nullptr for the empty string.
  const char* Data() const { return data_; }
  char* MutableData() { return data_; }
  int32_t Length() const;
  // Writes the length field only (the characters stay): used to build a string
  // whose length field says 0 while its memory still holds characters. The
  // new length must not exceed the allocated one.
  void SetLengthField(int32_t length);
  std::string_view View() const { return data_ ? std::string_view(data_, Length()) : std::string_view(); }

 private:
  void Allocate(int32_t length);
  void Release();

  char* data_ = nullptr;
  int32_t capacity_ = 0;
  bool owned_ = true;
};

// Bytes of one allocation for `length` characters: header, characters, zero and
// the slack, rounded up to a multiple of 8.
constexpr size_t CountedStringAllocationSize(int32_t length) {
  return (8 + static_cast<size_t>(length) + 1 + CountedStringSlack + 7) & ~size_t{7};
}

// A constant counted string in static data, same layout, reference count -1:
//   static constexpr ConstantCountedString<sizeof "abc"> s("abc");  s.Data()
template <size_t N>  // N = literal size including its zero
struct alignas(4) ConstantCountedString {
  int32_t refCount = -1;
  int32_t length = static_cast<int32_t>(N - 1);
  char chars[CountedStringAllocationSize(N - 1) - 8] = {};

  constexpr ConstantCountedString(const char (&text)[N]) {
    for (size_t i = 0; i < N - 1; ++i) chars[i] = text[i];
  }
  const char* Data() const { return chars; }
};
