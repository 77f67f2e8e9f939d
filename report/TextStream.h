#pragma once
// Reading files that come from elsewhere, whatever their size, without
// holding them: a buffered byte stream over a descriptor (or over a text
// already in memory), and a line reader that bounds what it keeps of a line
// and says how the line ended. The JSON reader (JsonReader.h) reads from the
// same stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file read in chunks of 1 MiB: large reads cost far less time per byte
// than small ones. One buffer serves every stream of the thread that reads
// a descriptor, since files are read one after the other.
class ByteStream {
 public:
  explicit ByteStream(int fd);
  // The bytes of `text`, which must outlive the stream.
  explicit ByteStream(std::string_view text);

  // The next byte, or -1 at the end (or on a read error, see Error()).
  int Get() {
    if (at_ == end_ && !Fill()) return -1;
    const int c = static_cast<unsigned char>(data_[at_++]);
    if (c == '\n') ++line_;
    return c;
  }
  int Peek() {
    if (at_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(data_[at_]);
  }
  // Bytes already in the buffer from here, without reading.
  const char* Data() const { return data_ + at_; }
  size_t Available() const { return end_ - at_; }
  // Passes over bytes in the buffer (no line ends among them: they are not
  // counted).
  void Skip(size_t n) { at_ += n; }
  // Reads the next chunk once the buffer is used up; false at the end.
  bool Fill();
  // The errno of a failed read, 0 when none failed.
  int Error() const { return error_; }
  // The number of the line being read, from 1.
  long long Line() const { return line_; }

 private:
  int fd_ = -1;
  char* buffer_ = nullptr;  // the thread's buffer; none for a text in memory
  size_t capacity_ = 0;
  const char* data_ = nullptr;
  size_t at_ = 0, end_ = 0;
  int error_ = 0;
  bool ended_ = false;
  long long line_ = 1;
};

enum class LineEnd { CrLf, Lf, Cr, None };

struct StreamLine {
  std::string Text;  // empty when TooLong
  LineEnd End = LineEnd::None;
  bool TooLong = false;  // longer than the reader's limit: its bytes passed over
  bool Control = false;  // a NUL or another control byte but TAB
  uint64_t Bytes = 0;    // of the line without its end
};

// Reads the next line, ended by CR LF, LF or a lone CR (or the end of the
// stream); false at the end. A line of more than `maxBytes` bytes is not
// kept, only measured.
bool ReadStreamLine(ByteStream& in, StreamLine& line, size_t maxBytes);
