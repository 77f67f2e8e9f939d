// The record format between the tool and a runner process, and the words
// for how a runner ended.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runner/RunnerProcess.h"
#include "runner/RunnerProtocol.h"
#include "runner/VerdictRecords.h"

namespace {

// The values sit at the edges of their types: all 32 bits set, negative numbers, and an I64 too
// large for 32 bits. 251.125 is exact in binary, so the double can be compared for equality. The
// reader must ask for the fields in the order they were written.
TEST(RunnerProtocol, FieldsComeBackInTheirOrderThroughASocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  RecordWriter writer(RunnerRecord::StableTimed);
  writer.U32(0xFFFFFFFFu).I32(-7).I64(-1234567890123LL).F64(251.125).Str("tab\tand\nline").Str("");
  ASSERT_TRUE(SendFrame(pair[0], writer.Frame()));
  std::string payload;
  ASSERT_TRUE(ReceiveFrame(pair[1], payload));
  RecordReader reader(payload);
  EXPECT_EQ(reader.Type(), RunnerRecord::StableTimed);
  EXPECT_EQ(reader.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(reader.I32(), -7);
  EXPECT_EQ(reader.I64(), -1234567890123LL);
  EXPECT_EQ(reader.F64(), 251.125);
  EXPECT_EQ(reader.Str(), "tab\tand\nline");
  EXPECT_EQ(reader.Str(), "");
  // Reading past the last field is a broken record, not a zero.
  EXPECT_THROW(reader.U32(), EFailure);
  // Closing the sending end first lets the next receive meet the end of the stream; with it open,
  // the call would wait for another frame.
  close(pair[0]);
  EXPECT_FALSE(ReceiveFrame(pair[1], payload));  // a clean end between frames
  close(pair[1]);
}

TEST(RunnerProtocol, AStringLongerThanItsRecordIsRefused) {
  RecordWriter writer(RunnerRecord::LoadRefused);
  writer.U32(1000);  // says 1000 bytes follow; none do
  std::string frame = writer.Frame();
  // A frame starts with its four-byte length, which RecordReader does not take, so those bytes are
  // cut off. Str then reads the 1000 as its own length and finds nothing behind it.
  RecordReader reader(frame.substr(4));
  EXPECT_THROW(reader.Str(), EFailure);
}

// Bytes is a std::string because the raw lengths hold zero bytes; What labels the case in a
// failure message.
struct BrokenStream {
  const char* What;
  std::string Bytes;
};

TEST(RunnerProtocol, AStreamCutShortOrNoFrameRaises) {
  const uint32_t tooLong = RunnerMaxFrame + 1;
  const uint32_t tooShort = 1;
  const uint32_t ten = 10;
  // The first case passes its size, 2, since a plain literal would end at the zero byte. The
  // second announces 10 bytes and delivers the 3 of "abc". The last two carry lengths just outside
  // the accepted range: one above RunnerMaxFrame, and 1, too few for the record type.
  const BrokenStream cases[] = {
      {"length cut short", std::string("\x05\x00", 2)},
      {"payload cut short", std::string(reinterpret_cast<const char*>(&ten), 4) + "abc"},
      {"length beyond any record", std::string(reinterpret_cast<const char*>(&tooLong), 4)},
      {"length shorter than a type", std::string(reinterpret_cast<const char*>(&tooShort), 4) + "x"},
  };
  for (const BrokenStream& c : cases) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[0], c.Bytes.data(), c.Bytes.size()), static_cast<ssize_t>(c.Bytes.size()));
    // With the writer closed, a receive that wants more bytes meets the end of the stream and does
    // not block the test.
    close(pair[0]);
    std::string payload;
    EXPECT_THROW(ReceiveFrame(pair[1], payload), EFailure) << c.What;
    close(pair[1]);
  }
}

TEST(RunnerProtocol, SendingToAGoneRunnerIsAnAnswerNotASignal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // The receiver goes first, so the send writes to a closed peer, which by default would raise
  // SIGPIPE.
  close(pair[1]);
  RecordWriter writer(RunnerRecord::Quit);
  EXPECT_FALSE(SendFrame(pair[0], writer.Frame()));  // no SIGPIPE ends the test
  close(pair[0]);
}

// The wait status of a child that ended as `end` says.
int StatusOf(void (*end)()) {
  const pid_t child = fork();
  if (child == 0) {
    end();
    // Reached only if end() returns. No case expects 99, so that shows as a wrong text. _exit also
    // keeps the child from running the test program's exit handlers or flushing its copied output
    // buffers.
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// End is a plain function pointer, so the lambdas in the table must capture nothing.
struct EndCase {
  void (*End)();
  bool OnStartedThread;
  const char* Text;
};

TEST(RunnerEndText, NamesTheExitCodeOrTheSignal) {
  // The default action is restored before SIGSEGV and SIGABRT are raised, so that a handler
  // inherited through fork cannot change how the child ends; SIGKILL cannot be caught and needs no
  // such step. The two SIGSEGV rows give the same kind of wait status, and only the flag adds the
  // words about the thread.
  const EndCase cases[] = {
      {[] { _exit(0); }, false, "ended its process with exit code 0"},
      {[] { _exit(3); }, false, "ended its process with exit code 3"},
      {[] { signal(SIGSEGV, SIG_DFL), raise(SIGSEGV); }, false, "killed by SIGSEGV"},
      {[] { signal(SIGSEGV, SIG_DFL), raise(SIGSEGV); }, true, "killed by SIGSEGV in a thread it started"},
      {[] { signal(SIGABRT, SIG_DFL), raise(SIGABRT); }, false, "killed by SIGABRT"},
      {[] { raise(SIGKILL); }, false, "killed by SIGKILL"},
  };
  for (const EndCase& c : cases) EXPECT_EQ(RunnerEndText(StatusOf(c.End), c.OnStartedThread), c.Text);
}

}  // namespace

namespace {

// A record written and read back through a socket, as between the processes.
RecordReader ThroughASocket(RecordWriter& writer) {
  // One thread sends and then receives, which works because these small records fit in the
  // socket's buffer. The checks are EXPECT, as ASSERT cannot be used in a function that returns a
  // value.
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(SendFrame(pair[0], writer.Frame()));
  std::string payload;
  EXPECT_TRUE(ReceiveFrame(pair[1], payload));
  close(pair[0]);
  close(pair[1]);
  return RecordReader(payload);
}

}  // namespace

// The suite's outcome crosses the pipe whole: whether the field's text was
// set at all (an empty text that was set is not one left alone), its mark,
// and the verdict behind it.
TEST(RunnerProtocol, TheValidationOutcomeComesBackWhole) {
  struct Case {
    const char* what;
    bool passed;
    int test;
    std::optional<std::string> text;
    FieldMark mark;
  } cases[] = {
      {"passed", true, 0, "Passed register test", FieldMark::Checked},
      {"wrong result", false, 3, "0 <> 63", FieldMark::Wrong},
      {"text set empty", false, 1, "", FieldMark::Cleared},
      {"nothing set", false, 0, std::nullopt, FieldMark::Unchanged},
  };
  for (const Case& c : cases) {
    ValidationOutcome sent;
    // SetText is skipped for nullopt. "Text set empty" and "nothing set" both read back as "", so
    // HasText is what tells them apart.
    if (c.text) sent.Field.SetText(*c.text);
    sent.Field.SetMark(c.mark);
    sent.Verdict.Passed = c.passed;
    sent.Verdict.Test = c.test;
    sent.Verdict.Fault = c.passed ? "" : "Access violation at address 00000000";
    // Every case carries a mismatch, even the passed one, so the checks below hold for all rows;
    // the 7 comes back as Returned.
    sent.Verdict.Mismatch = MakeProbeMismatch('Y', nullptr, 7, 0);
    RecordWriter writer(RunnerRecord::Validated);
    PutOutcome(writer, sent);
    RecordReader reader = ThroughASocket(writer);
    const ValidationOutcome got = GetOutcome(reader);
    EXPECT_EQ(got.Passed(), c.passed) << c.what;
    EXPECT_EQ(got.Test(), c.test) << c.what;
    EXPECT_EQ(got.Field.HasText(), c.text.has_value()) << c.what;
    EXPECT_EQ(got.Field.Text(), c.text.value_or("")) << c.what;
    EXPECT_EQ(got.Field.Mark(), c.mark) << c.what;
    EXPECT_EQ(got.Verdict.Fault, sent.Verdict.Fault) << c.what;
    // ASSERT, because the next line dereferences the mismatch.
    ASSERT_TRUE(got.Verdict.Mismatch) << c.what;
    EXPECT_EQ(got.Verdict.Mismatch->Returned, 7) << c.what;
    EXPECT_THROW(reader.U32(), EFailure) << c.what << ": nothing after the outcome";
  }
}

TEST(RunnerProtocol, AnOutcomeWithAnUnknownFieldMarkIsRefused) {
  RecordWriter writer(RunnerRecord::Validated);
  // The fields are written one by one, not through PutOutcome, so that 99 can stand in the record
  // as a plain number.
  writer.U32(1).Str("Passed register test").U32(99);
  RecordReader reader = ThroughASocket(writer);
  EXPECT_THROW(GetOutcome(reader), EFailure);
}
