#pragma once
// What the tool and a runner process say to each other over the socket they
// share: length-prefixed binary records, versioned by the runner's first
// record. Every record is one frame: a 32-bit length of what follows, a 16-bit
// record type, then the type's fields in the order the writer put them:
// 32-bit integers, 64-bit integers, doubles as their eight bytes (both sides
// are the same build on the same machine) and strings as a 32-bit length and
// the bytes. All little-endian, as the processor stores them.
#include <cstdint>
#include <string>
#include <vector>

// Raised by the readers when a record is shorter than its fields, and by the
// frame functions when the other side sent a frame that is no frame.
#include "platform/Failure.h"

constexpr uint32_t RunnerProtocolVersion = 5;
// The file descriptor the runner finds its end of the socket on.
constexpr int RunnerSocketFd = 3;
// A frame longer than this is a broken stream, not a record.
constexpr uint32_t RunnerMaxFrame = 16u << 20;

enum class RunnerRecord : uint16_t {
  // runner -> tool
  Hello = 1,        // u32 protocol version, string tool version, string why the runner has no
                    // user namespace of its own (empty when it has one)
  Loaded = 2,       // u32 count, then per row: string name, u32 address
  LoadRefused = 3,  // string message (the file could not be loaded)
  Validated = 4,    // the suite's outcome: u32 field text set, string field text, u32 field
                    // mark, the verdict (runner/VerdictRecords.h)
  Checked = 5,      // u32 passed, u32 probes, string failure
  StringTimed = 6,  // u32 string number, f64 figure
  Timed = 7,        // the row's timing record, failed or not (runner/VerdictRecords.h): string
                    // address, u32 timed, f64 figure, i32 last result, u32 count, f64 points...,
                    // string failure
  StableTimed = 8,  // f64 total, u32 passes, u32 stretches, u32 error known, f64 error
                    // percent, u32 settled, f64 seconds, u32 budgets, u32 count, f64 points...,
                    // u32 reference known, f64 reference ns
  WrongOnStrings = 13,  // the first wrong result on the benchmark strings, or none
  Failed = 9,       // u32 kind (RunnerFailureKind), i32 signal, string message; after
                    // Validate also the suite's outcome so far, as after Validated
  Broken = 10,      // string what the routine left changed; the runner ends after it
  Heartbeat = 11,   // u32 calls of the serving thread, u32 in a call, u32 serving thread alive
  FatalSignal = 12, // i32 signal, u32 on a thread of the runner's own; sent from the signal handler
  // tool -> runner
  Load = 101,       // string file
  Validate = 102,   // string row name
  Check = 103,      // string row name
  Time = 104,       // string row name, i64 frequency, i32 nice value
  TimeStable = 105, // string row name, i64 frequency, i32 nice, f64 budget seconds, u32 most
                    // budgets, u32 count, i32 processors...
  Quit = 106,
  CheckStrings = 107,  // string row name: its results on the benchmark strings
};

enum class RunnerFailureKind : uint32_t {
  ProcessorFault = 1,  // EProcessorFault: a fault or a call that did not return
  Failure = 2,         // any other EFailure or exception
};

class RecordWriter {
 public:
  explicit RecordWriter(RunnerRecord type);
  RecordWriter& U32(uint32_t value);
  RecordWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  RecordWriter& I64(int64_t value);
  RecordWriter& F64(double value);
  RecordWriter& Str(const std::string& value);
  // The whole frame, length first.
  const std::string& Frame();

 private:
  void Raw(const void* data, size_t size);
  std::string frame_;
};

class RecordReader {
 public:
  // `payload` is a frame without its length.
  explicit RecordReader(std::string payload);
  RunnerRecord Type() const { return type_; }
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64();
  double F64();
  std::string Str();
  // A u32 that says yes or no: anything but 0 or 1 is a broken record.
  bool Flag();
  // A u32 that counts the items that follow, each at least `leastBytes`
  // long: a count that what is left of the record cannot hold is refused
  // before anything is made room for.
  uint32_t Count(size_t leastBytes);

 private:
  void Raw(void* data, size_t size);
  std::string payload_;
  size_t at_ = 0;
  RunnerRecord type_;
};

// Writes the whole frame; false when the other side is gone.
bool SendFrame(int fd, const std::string& frame);

// Reads one frame's payload. Returns false on a clean end of the stream before
// a frame began; raises EFailure on a frame cut short or too long. Blocks
// until the frame is whole: for the runner's side, which reads the tool.
bool ReceiveFrame(int fd, std::string& payload);

// The tool's side reads a runner's stream as bytes come and cuts them into
// frames here, never by a blocking read of an announced length: a frame
// begun but not whole within a deadline fails the request, and the wait
// stays a loop of short looks that a Ctrl-C can end.
class IncomingFrames {
 public:
  void Add(const char* data, size_t size);
  // The next whole frame's payload into `payload`; false when none is whole
  // yet. `seconds` is how far into the wait this look is: raises EFailure
  // when a frame begun has not become whole within `limit` seconds of it,
  // and on a length that is no record.
  bool Next(std::string& payload, double seconds, double limit);
  // Whether a whole frame waits that is none of the records that come
  // unasked (heartbeat, a string's figure, a fault's notice): the answer
  // that ends a request. A broken frame counts as one.
  bool AnswerWaiting() const;
  // A new wait, whose seconds count from 0 again.
  void NewWait() { begun_ = -1; }
  // Whether a frame has begun and is not whole yet (after Next said none
  // is): until it is, nothing else the runner sends can be read.
  bool Partial() const { return !pending_.empty(); }

 private:
  std::string pending_;  // bytes that make no whole frame yet
  double begun_ = -1;    // when in this wait the first of them was seen; -1: not yet
};
