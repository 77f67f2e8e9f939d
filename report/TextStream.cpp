/*
 * Cuts a descriptor's bytes, or text already in memory, into lines, one per call. ReadStreamLine
 * scans what the stream holds and calls Fill for the next block, so a line may span blocks. A read
 * error ends the input as its end does, but stays in error_.
 */
#include "report/TextStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

ByteStream::ByteStream(int fd) : fd_(fd) {
  // Descriptor streams of one thread share this block: filling one overwrites what another has not
  // yet consumed.
  static thread_local std::vector<char> shared(1 << 20);
  buffer_ = shared.data();
  capacity_ = shared.size();
  data_ = buffer_;
}

// The text is not copied, so it must outlive the stream.
ByteStream::ByteStream(std::string_view text) : data_(text.data()), end_(text.size()), ended_(true) {}

bool ByteStream::Fill() {
  if (error_ != 0 || ended_) return false;
  at_ = end_ = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, capacity_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    end_ = static_cast<size_t>(n);
    return true;
  }
}

bool ReadStreamLine(ByteStream& in, StreamLine& line, size_t maxBytes) {
  line.Text.clear();
  line.End = LineEnd::None;
  line.TooLong = line.Control = false;
  line.Bytes = 0;
  bool any = false;
  for (;;) {
    // A last line without a line end still returns true, with End None; the next call returns
    // false.
    if (in.Available() == 0 && !in.Fill()) return any;
    any = true;
    const char* data = in.Data();
    const size_t available = in.Available();
    size_t n = 0;
    if (line.TooLong && line.Control) {
      // Nothing of this line is kept or looked at any more: find its end.
      const void* lf = std::memchr(data, '\n', available);
      const size_t lfAt = lf ? static_cast<const char*>(lf) - data : available;
      // Searching only before the LF finds the earlier end: "ab\rcd\n" gives lfAt 5, then n 2.
      const void* cr = std::memchr(data, '\r', lfAt);
      n = cr ? static_cast<const char*>(cr) - data : lfAt;
    } else {
      for (; n < available; ++n) {
        const unsigned char c = static_cast<unsigned char>(data[n]);
        if (c >= 0x20) {
          if (c == 0x7F) line.Control = true;
          continue;
        }
        if (c == '\n' || c == '\r') break;
        if (c != '\t') line.Control = true;
      }
    }
    line.Bytes += n;
    if (!line.TooLong) {
      // With maxBytes 5, pieces of 3 and 3 bytes empty Text, yet Bytes reaches 6.
      if (line.Text.size() + n > maxBytes) {
        line.TooLong = true;
        line.Text.clear();
        line.Text.shrink_to_fit();
      } else {
        line.Text.append(data, n);
      }
    }
    in.Skip(n);
    if (n == available) continue;
    if (in.Get() == '\n') {
      line.End = LineEnd::Lf;
      return true;
    }
    // A CR: CR LF, or a lone CR as the line end.
    if (in.Peek() == '\n') {
      in.Get();
      line.End = LineEnd::CrLf;
    } else {
      line.End = LineEnd::Cr;
    }
    return true;
  }
}
