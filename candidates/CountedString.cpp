/*
 * Manages the memory block behind a counted string. Constructors given text or a length above zero
 * allocate and fill a block, while empty input leaves the null pointer. data_ points at the
 * characters, eight bytes into the block, so header access and freeing step back from it. Release
 * and the moves restore the empty, owning state.
 */
#include "candidates/CountedString.h"

#include <cstdlib>
#include <new>
#include <utility>

CountedString::CountedString(std::string_view text) {
  if (text.empty()) return;
  Allocate(static_cast<int32_t>(text.size()));
  std::memcpy(data_, text.data(), text.size());
}

CountedString::CountedString(int32_t length, char fill) {
  if (length <= 0) return;
  Allocate(length);
  std::memset(data_, fill, static_cast<size_t>(length));
}

CountedString::~CountedString() { Release(); }

CountedString CountedString::Placed(char* data, int32_t capacity) {
  CountedString s;
  s.data_ = data;
  s.capacity_ = capacity;
  s.owned_ = false;
  return s;
}

CountedString::CountedString(CountedString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      owned_(std::exchange(other.owned_, true)) {}

CountedString& CountedString::operator=(CountedString&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    owned_ = std::exchange(other.owned_, true);
  }
  return *this;
}

int32_t CountedString::Length() const {
  if (!data_) return 0;
  int32_t length;
  std::memcpy(&length, data_ - 4, sizeof length);
  return length;
}

void CountedString::SetLengthField(int32_t length) {
  // Out-of-range requests are ignored silently. capacity_ keeps the allocated length, so a field
  // set to 0 can be raised again later.
  if (!data_ || length < 0 || length > capacity_) return;
  std::memcpy(data_ - 4, &length, sizeof length);
}

void CountedString::Allocate(int32_t length) {
  // Length 3 needs 8 + 3 + 1 + 6 = 18 bytes, rounded up to 24.
  const size_t size = CountedStringAllocationSize(length);
  // Zero-filled, so the terminator and the slack after it hold zeros.
  auto* block = static_cast<char*>(std::calloc(1, size));
  if (!block) throw std::bad_alloc();
  const int32_t refCount = 1;
  std::memcpy(block, &refCount, 4);
  std::memcpy(block + 4, &length, 4);
  data_ = block + 8;
  capacity_ = length;
}

void CountedString::Release() {
  // Placed memory stays with its owner.
  if (data_ && owned_) std::free(data_ - 8);
  data_ = nullptr;
  capacity_ = 0;
  owned_ = true;
}
