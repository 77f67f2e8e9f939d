/*
 * Turns records into length-prefixed frames and back, and moves them over the socket. A
 * RecordWriter gathers fields behind a gap that Frame fills with the length, and SendFrame writes
 * the result out. The receiving side gets a payload either from ReceiveFrame, which blocks, or
 * from IncomingFrames, which is fed by Add and emptied by Next, and hands it to a RecordReader.
 * Fields carry no tags, so they must be read in exactly the order and widths they were written.
 */
#include "runner/RunnerProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runner/RunnerWatch.h"

RecordWriter::RecordWriter(RunnerRecord type) {
  // Holds the place of the length, which is known only once the last field is in.
  frame_.assign(4, '\0');
  const auto code = static_cast<uint16_t>(type);
  Raw(&code, sizeof code);
}

void RecordWriter::Raw(const void* data, size_t size) { frame_.append(static_cast<const char*>(data), size); }

RecordWriter& RecordWriter::U32(uint32_t value) {
  Raw(&value, sizeof value);
  return *this;
}

RecordWriter& RecordWriter::I64(int64_t value) {
  Raw(&value, sizeof value);
  return *this;
}

RecordWriter& RecordWriter::F64(double value) {
  Raw(&value, sizeof value);
  return *this;
}

RecordWriter& RecordWriter::Str(const std::string& value) {
  U32(static_cast<uint32_t>(value.size()));
  Raw(value.data(), value.size());
  return *this;
}

const std::string& RecordWriter::Frame() {
  // The length leaves out its own four bytes but counts the type: a record with one U32 has 2 + 4
  // = 6 in a frame of 10 bytes. It is worked out anew on each call, so fields added after an
  // earlier call are counted too.
  const auto length = static_cast<uint32_t>(frame_.size() - 4);
  std::memcpy(frame_.data(), &length, sizeof length);
  return frame_;
}

RecordReader::RecordReader(std::string payload) : payload_(std::move(payload)) {
  // Taking the type off first leaves at_ on the first field; a payload under two bytes raises here
  // already.
  uint16_t code = 0;
  Raw(&code, sizeof code);
  type_ = static_cast<RunnerRecord>(code);
}

void RecordReader::Raw(void* data, size_t size) {
  // at_ never passes the size, so the subtraction cannot wrap, while at_ + size could.
  if (payload_.size() - at_ < size) throw EFailure("a record from the runner process is cut short");
  std::memcpy(data, payload_.data() + at_, size);
  at_ += size;
}

uint32_t RecordReader::U32() {
  uint32_t value = 0;
  Raw(&value, sizeof value);
  return value;
}

int64_t RecordReader::I64() {
  int64_t value = 0;
  Raw(&value, sizeof value);
  return value;
}

double RecordReader::F64() {
  double value = 0;
  Raw(&value, sizeof value);
  return value;
}

std::string RecordReader::Str() {
  const uint32_t size = U32();
  // Checked before substr, which would quietly give a shorter string.
  if (payload_.size() - at_ < size) throw EFailure("a record from the runner process is cut short");
  std::string value = payload_.substr(at_, size);
  at_ += size;
  return value;
}

bool RecordReader::Flag() {
  const uint32_t value = U32();
  if (value > 1) throw EFailure("a record from the runner process holds a flag that is neither 0 nor 1");
  return value == 1;
}

uint32_t RecordReader::Count(size_t leastBytes) {
  const uint32_t count = U32();
  // Dividing avoids a product that could overflow. With 10 bytes left and items of 4, 10 / 4 is 2,
  // so a count of 3 is refused. A leastBytes of 0 skips the check and the division by zero.
  if (leastBytes > 0 && count > (payload_.size() - at_) / leastBytes)
    throw EFailure("a record from the runner process counts " + std::to_string(count) + " items, more than it holds");
  return count;
}

bool SendFrame(int fd, const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    // MSG_NOSIGNAL: a runner that is gone is an answer, not a SIGPIPE.
    const ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
// 0: end of stream before the first byte; 1: all read; raises when cut short.
int ReadAll(int fd, char* data, size_t size, bool atStart) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A reset counts as the end of the stream: clean between two frames, an error inside one.
    if (n < 0 && (errno == ECONNRESET)) {
      if (atStart && done == 0) return 0;
      throw EFailure("the runner process's stream ended inside a record");
    }
    if (n < 0) throw EFailure(std::string("cannot read from the runner process: ") + std::strerror(errno));
    if (n == 0) {
      if (atStart && done == 0) return 0;
      throw EFailure("the runner process's stream ended inside a record");
    }
    done += static_cast<size_t>(n);
  }
  return 1;
}
}  // namespace

bool ReceiveFrame(int fd, std::string& payload) {
  uint32_t length = 0;
  if (ReadAll(fd, reinterpret_cast<char*>(&length), sizeof length, true) == 0) return false;
  // Two bytes is the least, for the type. The upper bound is checked before the resize, so a
  // garbage length makes no huge buffer.
  if (length < 2 || length > RunnerMaxFrame) throw EFailure("the runner process sent a frame that is no record");
  payload.resize(length);
  // With atStart false an end of stream raises, so the result needs no look.
  ReadAll(fd, payload.data(), length, false);
  return true;
}

void IncomingFrames::Add(const char* data, size_t size) { pending_.append(data, size); }

namespace {
enum class Head { Partial, Whole, Broken };

// Whether the frame that starts at `at` is here whole, with its length and
// type.
Head FrameAt(const std::string& bytes, size_t at, uint32_t& length, uint16_t& type) {
  if (bytes.size() - at < 4) return Head::Partial;
  std::memcpy(&length, bytes.data() + at, 4);
  // Judged as soon as the four length bytes are in, rather than waiting for a body that may never
  // come.
  if (length < 2 || length > RunnerMaxFrame) return Head::Broken;
  if (bytes.size() - at - 4 < length) return Head::Partial;
  std::memcpy(&type, bytes.data() + at + 4, 2);
  return Head::Whole;
}
}  // namespace

bool IncomingFrames::Next(std::string& payload, double seconds, double limit) {
  uint32_t length = 0;
  uint16_t type = 0;
  const Head head = FrameAt(pending_, 0, length, type);
  if (head == Head::Broken) throw EFailure("its runner process sent a frame that is no record");
  if (head == Head::Whole) {
    // The type stays at the front of the payload, where RecordReader expects it.
    payload.assign(pending_, 4, length);
    pending_.erase(0, 4 + static_cast<size_t>(length));
    // What follows began when it came, not when this one did.
    begun_ = -1;
    return true;
  }
  if (pending_.empty()) {
    begun_ = -1;
    return false;
  }
  // The clock starts at the first look that finds the frame incomplete. With that look at 2 s and
  // a limit of 5, a look at 7 s still returns false and a later one raises.
  if (begun_ < 0) begun_ = seconds;
  if (seconds - begun_ > limit)
    throw EFailure("its runner process did not send a whole record within " + SecondsText(limit));
  return false;
}

bool IncomingFrames::AnswerWaiting() const {
  size_t at = 0;
  uint32_t length = 0;
  uint16_t type = 0;
  for (;;) {
    const Head head = FrameAt(pending_, at, length, type);
    // A broken frame ends the request as soon as it is read: no budget
    // is to be judged before that.
    if (head == Head::Broken) return true;
    if (head == Head::Partial) return false;
    const auto record = static_cast<RunnerRecord>(type);
    if (record != RunnerRecord::Heartbeat && record != RunnerRecord::StringTimed && record != RunnerRecord::FatalSignal)
      return true;
    // Steps over the record without removing it; Next still delivers it in its turn.
    at += 4 + static_cast<size_t>(length);
  }
}
