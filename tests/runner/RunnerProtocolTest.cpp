// The record format between the tool and a runner process: the frames, each
// record written and read back whole, broken ones refused; the tool's
// reading of a stream as it comes; and the words for how a runner ended.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "benchmark/BenchmarkStrings.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerRecords.h"
#include "runner/VerdictRecords.h"

namespace {

// The fields must be read back in the order they were written, since the reads name a type but no
// field. The values reach for the edges: all 32 bits set, negative numbers, a 64-bit value too big
// for 32 bits, and an empty string as the last field.
TEST(RunnerProtocol, FieldsComeBackInTheirOrderThroughASocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  RecordWriter writer(RunnerRecord::StableTimed);
  // 251.125 has an exact binary form, so it can be compared below without a tolerance.
  writer.U32(0xFFFFFFFFu).I32(-7).I64(-1234567890123LL).F64(251.125).Str("tab\tand\nline").Str("");
  ASSERT_TRUE(SendFrame(pair[0], writer.Frame()));
  std::string payload;
  ASSERT_TRUE(ReceiveFrame(pair[1], payload));
  // The payload starts at the record type; the frame's four length bytes are no longer in it.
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
  // Closing the writing end lets the next read meet the end of the stream where a frame would
  // start. That gives false, while an end inside a frame raises, as AStreamCutShortOrNoFrameRaises
  // shows.
  close(pair[0]);
  EXPECT_FALSE(ReceiveFrame(pair[1], payload));  // a clean end between frames
  close(pair[1]);
}

TEST(RunnerProtocol, AStringLongerThanItsRecordIsRefused) {
  RecordWriter writer(RunnerRecord::LoadRefused);
  // This number takes the place of the length that precedes a string's bytes, so Str reads it as
  // its own count.
  writer.U32(1000);  // says 1000 bytes follow; none do
  std::string frame = writer.Frame();
  // Dropping the first four bytes, the frame's length, leaves what ReceiveFrame would have handed
  // over.
  RecordReader reader(frame.substr(4));
  EXPECT_THROW(reader.Str(), EFailure);
}

// Bytes is a std::string because the streams contain zero bytes. The cases pass explicit lengths
// for the same reason: "\x05\x00" taken as a C string would shrink to one byte.
struct BrokenStream {
  const char* What;
  std::string Bytes;
};

TEST(RunnerProtocol, AStreamCutShortOrNoFrameRaises) {
  // One more than the longest frame allowed, so the limit itself is tested and not just some huge
  // number.
  const uint32_t tooLong = RunnerMaxFrame + 1;
  const uint32_t tooShort = 1;
  // Announces ten bytes of payload, of which the case sends only the three of "abc".
  const uint32_t ten = 10;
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
    // The writer must be closed before the read: the bytes still owed then turn into an end of
    // stream. With this end open, ReceiveFrame would wait for them and the test would hang.
    close(pair[0]);
    std::string payload;
    EXPECT_THROW(ReceiveFrame(pair[1], payload), EFailure) << c.What;
    close(pair[1]);
  }
}

TEST(RunnerProtocol, SendingToAGoneRunnerIsAnAnswerNotASignal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // With the reading end gone a write fails with EPIPE, and by default the system also raises
  // SIGPIPE, which would end the whole test program. SendFrame has to turn this into a plain
  // false.
  close(pair[1]);
  RecordWriter writer(RunnerRecord::Quit);
  EXPECT_FALSE(SendFrame(pair[0], writer.Frame()));  // no SIGPIPE ends the test
  close(pair[0]);
}

// The wait status of a child that ended as `end` says.
int StatusOf(void (*end)()) {
  // A real child is used because the status word comes from the kernel, which packs an exit code
  // or a signal number into it.
  const pid_t child = fork();
  if (child == 0) {
    end();
    // Reached only if end() returns. The child must not run on into the test framework, and _exit
    // skips the exit handlers and buffered output it inherited from the parent. No case expects
    // code 99, so such a return shows up as a wrong text.
    _exit(99);
  }
  int status = 0;
  // Also reaps the child, so that no zombie is left behind.
  waitpid(child, &status, 0);
  return status;
}

// OnStartedThread is given beside the status because a wait status tells which signal killed the
// process but not which thread raised it.
struct EndCase {
  void (*End)();
  bool OnStartedThread;
  const char* Text;
};

TEST(RunnerEndText, NamesTheExitCodeOrTheSignal) {
  // A handler inherited through fork could keep the child from dying of the signal, so SIGSEGV and
  // SIGABRT are first set back to their default action. SIGKILL cannot be handled and needs no
  // such step.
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
  int pair[2];
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // The frame is sent before anything reads, on the same thread, so it has to fit in the socket's
  // buffer. The longest text passed through here is 70000 bytes; a much larger record could block
  // at this line.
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
  // The text is optional so that a case can tell "set to empty" from "never set". Both read back
  // as an empty Text(), and only HasText() separates them.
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
    // Skipped for nullopt: even SetText("") would count as setting the text.
    if (c.text) sent.Field.SetText(*c.text);
    sent.Field.SetMark(c.mark);
    sent.Verdict.Passed = c.passed;
    sent.Verdict.Test = c.test;
    sent.Verdict.Fault = c.passed ? "" : "Access violation at address 00000000";
    // The mismatch goes along with the passed case too, so carrying it does not hang on the
    // verdict. Its third argument, 7, is what Returned must give back.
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
    // ASSERT stops the test here, since the next check dereferences the mismatch.
    ASSERT_TRUE(got.Verdict.Mismatch) << c.what;
    EXPECT_EQ(got.Verdict.Mismatch->Returned, 7) << c.what;
    EXPECT_THROW(reader.U32(), EFailure) << c.what << ": nothing after the outcome";
  }
}

TEST(RunnerProtocol, AnOutcomeWithAnUnknownFieldMarkIsRefused) {
  RecordWriter writer(RunnerRecord::Validated);
  // The text's flag and the text itself are well formed; the mark after them, 99, is the unknown
  // value.
  writer.U32(1).Str("Passed register test").U32(99);
  RecordReader reader = ThroughASocket(writer);
  EXPECT_THROW(GetOutcome(reader), EFailure);
}

// The timing run's row crosses the pipe whole, a failed one with the figures
// it got before the failure and its text.
TEST(RunnerProtocol, TheTimedRowComesBackWhole) {
  struct Case {
    const char* what;
    TimedRow row;
  } cases[] = {
      {"timed", {"0804A1C3", true, 6793.6875, -1, {1.5, 2.25, 1e300}, ""}},
      {"failed part-way", {"", false, 0, 0, {3.125}, "Access violation at address 00000000"}},
      {"failed before any string", {"", false, 0, 0, {}, "ESP register not preserved"}},
      {"all strings", {"1", true, 0.5, 254, std::vector<double>(BenchmarkStringCount, 7.75), ""}},
  };
  for (const Case& c : cases) {
    RecordWriter writer(RunnerRecord::Timed);
    PutTimedRow(writer, c.row);
    RecordReader reader = ThroughASocket(writer);
    EXPECT_EQ(reader.Type(), RunnerRecord::Timed) << c.what;
    const TimedRow got = GetTimedRow(reader);
    EXPECT_EQ(got.Address, c.row.Address) << c.what;
    EXPECT_EQ(got.Timed, c.row.Timed) << c.what;
    // The doubles are compared exactly, including 1e300: they must arrive with the same bits, not
    // rounded as they would be by a short decimal text.
    EXPECT_EQ(got.Figure, c.row.Figure) << c.what;
    EXPECT_EQ(got.Last, c.row.Last) << c.what;
    EXPECT_EQ(got.Points, c.row.Points) << c.what;
    EXPECT_EQ(got.Failure, c.row.Failure) << c.what;
    EXPECT_THROW(reader.U32(), EFailure) << c.what << ": nothing after the row";
  }
}

TEST(RunnerProtocol, ABrokenTimedRowIsRefused) {
  // The records are laid down field by field, not through PutTimedRow, so that they can break its
  // layout. The field order is address, timed flag, figure, last, count of points, the points,
  // failure text.
  const auto refused = [](const char* what, const std::function<void(RecordWriter&)>& write) {
    RecordWriter writer(RunnerRecord::Timed);
    write(writer);
    RecordReader reader = ThroughASocket(writer);
    EXPECT_THROW(GetTimedRow(reader), EFailure) << what;
  };
  // Apart from the flag this record is whole, with no points and an empty failure text, so only
  // the 2 can be the reason for refusing it.
  refused("an unknown timed flag", [](RecordWriter& w) { w.Str("0804A1C3").U32(2).F64(1).I32(0).U32(0).Str(""); });
  refused("more figures than strings", [](RecordWriter& w) {
    w.Str("0804A1C3").U32(1).F64(1).I32(0).U32(BenchmarkStringCount + 1);
    // The loop runs to BenchmarkStringCount inclusive and writes one figure too many, as
    // announced. The record is not short, so it has to be the limit on the count that refuses it.
    for (int k = 0; k <= BenchmarkStringCount; ++k) w.F64(1);
    w.Str("");
  });
  // At eight bytes a figure this count would ask for about 32 GiB, so it must be refused before
  // room is made for it.
  refused("a count far beyond the record", [](RecordWriter& w) { w.Str("").U32(0).F64(0).I32(0).U32(0xFFFFFFFFu); });
  // Three figures are announced and two follow.
  refused("cut short in the figures", [](RecordWriter& w) { w.Str("").U32(1).F64(1).I32(0).U32(3).F64(1).F64(2); });
  // A failure text is required even when there is nothing to say: an empty one still has to be
  // written.
  refused("without its failure text", [](RecordWriter& w) { w.Str("").U32(0).F64(0).I32(0).U32(0); });
  // Starts with a double where the address text belongs, so the double's first bytes are taken for
  // a string length.
  refused("the old two fields", [](RecordWriter& w) { w.F64(6793.69).I32(-1); });
}

namespace {

// A record written by `put`, carried through a socket and read by `get`,
// which must read it to its end.
template <class Put, class Get>
auto CarriedBy(RunnerRecord type, Put&& put, Get&& get) {
  RecordWriter writer(type);
  put(writer);
  RecordReader reader = ThroughASocket(writer);
  EXPECT_EQ(reader.Type(), type);
  // Held and returned by value, so the result outlives the reader, which ends with this function.
  auto got = get(reader);
  // A field that the writer puts and the reader forgets would make this read succeed. The throw
  // shows that both sides agree on where the record ends.
  EXPECT_THROW(reader.U32(), EFailure) << "something left after the record";
  return got;
}

// Names as a stranger's file may give them, and texts with every byte that
// could end a field early.
const std::string OddTexts[] = {
    "",
    "CharPos_Mine_1",
    std::string("tab\tline\ncr\rnul\0end", 19),
    "\xFF\xFE\x80 not UTF-8",
    std::string(70000, 'x'),
};

}  // namespace

// Six record types with five texts make thirty round trips. The 19-byte text has a NUL inside and
// would come back as 15 bytes if treated as a C string; the 70000-byte one is longer than a 16-bit
// length could say.
TEST(RunnerRecords, TheRecordsOfOneTextComeBackWhole) {
  for (const RunnerRecord type : {RunnerRecord::LoadRefused, RunnerRecord::Broken, RunnerRecord::Load,
                                  RunnerRecord::Validate, RunnerRecord::Check, RunnerRecord::CheckStrings})
    for (const std::string& text : OddTexts)
      EXPECT_EQ(CarriedBy(type, [&](RecordWriter& w) { PutText(w, text); }, GetText), text)
          << static_cast<int>(type) << ": " << text.size() << " bytes";
}

TEST(RunnerRecords, TheFilesRowsComeBackWhole) {
  // Covers a file without rows, an empty name, and addresses at both ends of the unsigned 32-bit
  // range.
  const std::vector<std::vector<LoadedRowPlace>> cases = {
      {},
      {{"CharPos_Alpha", 0x0804A1C3u}},
      {{"CharPos_A", 0}, {OddTexts[2], 0xFFFFFFFFu}, {"", 16}, {OddTexts[4], 0xF7F0001Au}},
  };
  for (const auto& rows : cases) {
    const std::vector<LoadedRowPlace> got =
        CarriedBy(RunnerRecord::Loaded, [&](RecordWriter& w) { PutLoaded(w, rows); }, GetLoaded);
    // Must stop the test when the counts differ, or the loop below could index past the end of
    // got.
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(got[i].Name, rows[i].Name) << i;
      EXPECT_EQ(got[i].Address, rows[i].Address) << i;
    }
  }
}

TEST(RunnerRecords, TheStrictCheckComesBackWhole) {
  StrictCheckResult failed;
  failed.Passed = false;
  failed.Probes = 4097;
  // The text holds a backslash followed by a t, two characters. They must cross as they are and
  // not be turned into a tab.
  failed.Failure = "'x' in \"ab\\tc\" at alignment 3: returned 0, expected 3";
  StrictCheckResult passed;
  // Only Probes is set; the other fields keep their defaults, so the record is also tried with
  // values nobody assigned.
  passed.Probes = 0xFFFFFFFFu;
  for (const StrictCheckResult& sent : {failed, passed}) {
    const StrictCheckResult got =
        CarriedBy(RunnerRecord::Checked, [&](RecordWriter& w) { PutChecked(w, sent); }, GetChecked);
    EXPECT_EQ(got.Passed, sent.Passed);
    EXPECT_EQ(got.Probes, sent.Probes);
    EXPECT_EQ(got.Failure, sent.Failure);
  }
}

TEST(RunnerRecords, TheSteadierFigureComesBackWhole) {
  StableFigure full;
  full.Total = 6793.6875;
  // As many figures as a record may carry; ABrokenRecordIsRefused shows that one more is turned
  // down.
  full.Points = std::vector<double>(BenchmarkStringCount, 2.5);
  // Makes the last figure differ from the rest, so that a lost or shifted last entry is noticed.
  full.Points.back() = 1e300;
  full.Passes = 41;
  full.Stretches = 7;
  full.ErrorPercent = 0.125;
  full.Settled = true;
  full.Seconds = 3.75;
  full.Budgets = 2;
  full.ReferenceNs = 1.171875;
  StableFigure unknowns;  // no error, no reference, no strings
  unknowns.Total = 0;
  unknowns.Passes = 1;
  unknowns.Stretches = 1;
  unknowns.Budgets = 1;
  for (const StableFigure& sent : {full, unknowns}) {
    const StableFigure got =
        CarriedBy(RunnerRecord::StableTimed, [&](RecordWriter& w) { PutStableTimed(w, sent); }, GetStableTimed);
    EXPECT_EQ(got.Total, sent.Total);
    // Compared with sent.Total because neither sender sets RawTotal: the reader fills it from the
    // total, 6793.6875 in the full case.
    EXPECT_EQ(got.RawTotal, sent.Total);  // as measured: not yet put at a level
    EXPECT_EQ(got.Points, sent.Points);
    EXPECT_EQ(got.Passes, sent.Passes);
    EXPECT_EQ(got.Stretches, sent.Stretches);
    EXPECT_EQ(got.ErrorPercent, sent.ErrorPercent);
    EXPECT_EQ(got.Settled, sent.Settled);
    EXPECT_EQ(got.Seconds, sent.Seconds);
    EXPECT_EQ(got.Budgets, sent.Budgets);
    EXPECT_EQ(got.ReferenceNs, sent.ReferenceNs);
  }
}

TEST(RunnerRecords, AStringsFigureComesBackWhole) {
  // String numbers count from 1 to BenchmarkStringCount, and these are the two ends. The numbers
  // just outside, 0 and one past the last, are refused in ABrokenRecordIsRefused.
  for (const StringFigure sent : {StringFigure{1, 0.0}, StringFigure{BenchmarkStringCount, 12345.678}}) {
    const StringFigure got =
        CarriedBy(RunnerRecord::StringTimed, [&](RecordWriter& w) { PutStringTimed(w, sent); }, GetStringTimed);
    EXPECT_EQ(got.Number, sent.Number);
    EXPECT_EQ(got.Figure, sent.Figure);
  }
}

TEST(RunnerRecords, TheConversationsOwnRecordsComeBackWhole) {
  for (const std::string& why : OddTexts) {
    RunnerGreeting sent;
    // Only the reason is set. The version is not taken from the test but has to arrive as
    // RunnerProtocolVersion.
    sent.WithoutNamespace = why;
    const RunnerGreeting got = CarriedBy(RunnerRecord::Hello, [&](RecordWriter& w) { PutHello(w, sent); }, GetHello);
    EXPECT_EQ(got.Version, RunnerProtocolVersion);
    EXPECT_EQ(got.Program, sent.Program);
    EXPECT_EQ(got.WithoutNamespace, why);
  }
  // The two flags are opposite in both beats, so swapping them on either side would fail the test.
  for (const RunnerBeat sent : {RunnerBeat{0, false, true}, RunnerBeat{0xFFFFFFFFu, true, false}}) {
    const RunnerBeat got =
        CarriedBy(RunnerRecord::Heartbeat, [&](RecordWriter& w) { PutHeartbeat(w, sent); }, GetHeartbeat);
    EXPECT_EQ(got.Calls, sent.Calls);
    EXPECT_EQ(got.InCall, sent.InCall);
    EXPECT_EQ(got.ServingAlive, sent.ServingAlive);
  }
  // The -1 shows that the signal number travels as a signed value.
  for (const FatalNotice sent : {FatalNotice{SIGSEGV, true}, FatalNotice{-1, false}}) {
    const FatalNotice got =
        CarriedBy(RunnerRecord::FatalSignal, [&](RecordWriter& w) { PutFatalSignal(w, sent); }, GetFatalSignal);
    EXPECT_EQ(got.Signal, sent.Signal);
    EXPECT_EQ(got.OwnThread, sent.OwnThread);
  }
  // Signal is 0 for the failure that no signal caused, and its message carries the tab, line ends
  // and NUL of OddTexts[2].
  const RunnerFailed failures[] = {
      {RunnerFailureKind::ProcessorFault, SIGSEGV, "Access violation at address 00000010"},
      {RunnerFailureKind::Failure, 0, OddTexts[2]},
  };
  for (const RunnerFailed& sent : failures) {
    const RunnerFailed got = CarriedBy(RunnerRecord::Failed, [&](RecordWriter& w) { PutFailed(w, sent); }, GetFailed);
    EXPECT_EQ(got.Kind, sent.Kind);
    EXPECT_EQ(got.Signal, sent.Signal);
    EXPECT_EQ(got.Message, sent.Message);
  }
}

TEST(RunnerRecords, TheTimingRequestsComeBackWhole) {
  // A negative nice value is valid, so the field must keep its sign.
  const TimeRequest time{OddTexts[2], 10000000, -2};
  const TimeRequest gotTime =
      CarriedBy(RunnerRecord::Time, [&](RecordWriter& w) { PutTimeRequest(w, time); }, GetTimeRequest);
  EXPECT_EQ(gotTime.Row, time.Row);
  EXPECT_EQ(gotTime.Frequency, time.Frequency);
  EXPECT_EQ(gotTime.Nice, time.Nice);
  // Tried with no helpers and with a list holding 0 and -1, values that must not be taken for an
  // end of the list.
  for (const std::vector<int>& helpers : {std::vector<int>{}, std::vector<int>{3, 0, 14, -1}}) {
    // 2992968000 is above 2147483647, the most a signed 32-bit field holds, so the frequency needs
    // its 64 bits.
    const StableRequest sent{"CharPos_Alpha", 2992968000LL, 19, {0.25, 3}, helpers};
    const StableRequest got =
        CarriedBy(RunnerRecord::TimeStable, [&](RecordWriter& w) { PutStableRequest(w, sent); }, GetStableRequest);
    EXPECT_EQ(got.Row, sent.Row);
    EXPECT_EQ(got.Frequency, sent.Frequency);
    EXPECT_EQ(got.Nice, sent.Nice);
    EXPECT_EQ(got.Budget.Seconds, sent.Budget.Seconds);
    EXPECT_EQ(got.Budget.MostBudgets, sent.Budget.MostBudgets);
    EXPECT_EQ(got.Helpers, sent.Helpers);
  }
}

// Only the runner's own code writes these records, so one that does not
// read as written is a broken runner: refused, never taken for a value and
// never a reason to make room for billions of items.
TEST(RunnerRecords, ABrokenRecordIsRefused) {
  // Write puts raw fields that the matching Put function would not produce, and Read calls the
  // getter that must refuse them.
  struct Case {
    const char* What;
    RunnerRecord Type;
    std::function<void(RecordWriter&)> Write;
    std::function<void(RecordReader&)> Read;
  };
  // A case about one bad value is otherwise complete: the heartbeat 5, 2, 1 has its three fields,
  // and only the middle one is no flag. The huge counts are followed by a single item or number,
  // so the count alone must not decide how much memory is taken.
  const Case cases[] = {
      {"a heartbeat flag of 2", RunnerRecord::Heartbeat, [](RecordWriter& w) { w.U32(5).U32(2).U32(1); },
       [](RecordReader& r) { GetHeartbeat(r); }},
      {"a heartbeat cut short", RunnerRecord::Heartbeat, [](RecordWriter& w) { w.U32(5).U32(1); },
       [](RecordReader& r) { GetHeartbeat(r); }},
      {"an unknown failure kind", RunnerRecord::Failed, [](RecordWriter& w) { w.U32(3).I32(0).Str("x"); },
       [](RecordReader& r) { GetFailed(r); }},
      {"a strict check passed flag of 7", RunnerRecord::Checked, [](RecordWriter& w) { w.U32(7).U32(1).Str(""); },
       [](RecordReader& r) { GetChecked(r); }},
      {"string number 0", RunnerRecord::StringTimed, [](RecordWriter& w) { w.U32(0).F64(1); },
       [](RecordReader& r) { GetStringTimed(r); }},
      {"a string after the last", RunnerRecord::StringTimed,
       [](RecordWriter& w) { w.U32(BenchmarkStringCount + 1).F64(1); }, [](RecordReader& r) { GetStringTimed(r); }},
      {"four billion rows", RunnerRecord::Loaded, [](RecordWriter& w) { w.U32(0xFFFFFFFFu).Str("a").U32(1); },
       [](RecordReader& r) { GetLoaded(r); }},
      {"four billion helpers", RunnerRecord::TimeStable,
       [](RecordWriter& w) { w.Str("a").I64(1).I32(0).F64(1).U32(1).U32(0xFFFFFFFFu).I32(1); },
       [](RecordReader& r) { GetStableRequest(r); }},
      {"more figures than strings", RunnerRecord::StableTimed,
       [](RecordWriter& w) {
         w.F64(1).U32(1).U32(1).U32(0).F64(0).U32(0).F64(1).U32(1).U32(BenchmarkStringCount + 1);
         // One figure more than there are strings, all really present, with the closing fields
         // after them, so the record is too long and not cut short.
         for (int k = 0; k <= BenchmarkStringCount; ++k) w.F64(1);
         w.U32(0).F64(0);
       },
       [](RecordReader& r) { GetStableTimed(r); }},
      {"a mismatch with four billion positions", RunnerRecord::WrongOnStrings,
       [](RecordWriter& w) { w.U32(1).U32(0).I32(3).Str("abc").U32(0xFFFFFFFFu).I32(1); },
       [](RecordReader& r) { GetMismatch(r); }},
  };
  for (const Case& c : cases) {
    RecordWriter writer(c.Type);
    c.Write(writer);
    RecordReader reader = ThroughASocket(writer);
    EXPECT_THROW(c.Read(reader), EFailure) << c.What;
  }
}

// The greeting decides whether the runner is spoken to at all: anything
// but a whole Hello of this protocol is none.
TEST(RunnerRecords, OnlyAWholeHelloOfThisProtocolGreets) {
  // GreetingIn takes a payload as ReceiveFrame delivers it, so the four length bytes are removed.
  const auto payload = [](RecordWriter& writer) { return writer.Frame().substr(4); };
  RecordWriter good(RunnerRecord::Hello);
  PutHello(good, {});
  // Shows that a proper Hello is accepted; without this the refusals below would also hold for a
  // GreetingIn that accepts nothing.
  ASSERT_TRUE(GreetingIn(payload(good)));
  RecordWriter older(RunnerRecord::Hello);
  older.U32(RunnerProtocolVersion - 1).Str("charpos runner");
  // Has the right version but lacks the last text, the one that tells why there is no namespace.
  RecordWriter cut(RunnerRecord::Hello);
  cut.U32(RunnerProtocolVersion).Str("charpos runner");
  // Has the same fields as a whole Hello, so only its record type can give it away.
  RecordWriter other(RunnerRecord::Loaded);
  other.U32(RunnerProtocolVersion).Str("charpos runner").Str("");
  // A refused greeting is an empty result and not an exception, unlike the other broken records.
  for (RecordWriter* writer : {&older, &cut, &other}) EXPECT_FALSE(GreetingIn(payload(*writer)));
}

namespace {

// One number is enough for any type here, even for a heartbeat, which really has three fields:
// IncomingFrames cuts the stream by length and type and leaves the fields to the record readers.
std::string FrameOf(RunnerRecord type, uint32_t field) {
  RecordWriter writer(type);
  writer.U32(field);
  return writer.Frame();
}

// The four bytes that open a frame, in the machine's own byte order, with neither type nor payload
// behind them.
std::string LengthOnly(uint32_t length) { return std::string(reinterpret_cast<const char*>(&length), 4); }

}  // namespace

// The tool's reading of a runner's stream: frames come out whole, however
// the bytes are split as they come, and a frame begun is owed within its
// deadline, whatever else arrives (inside it) meanwhile.
TEST(IncomingFrames, FramesComeOutWholeHoweverTheBytesAreSplit) {
  const std::string stream = FrameOf(RunnerRecord::Heartbeat, 1) + FrameOf(RunnerRecord::Timed, 2);
  // Single bytes split even the length, 3 and 7 cut without regard to where a frame ends, and the
  // full size brings both frames in one piece.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
    IncomingFrames frames;
    std::vector<uint32_t> fields;
    std::string payload;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      // Next is called until it has no more, because one piece may complete more than one frame.
      // The minimum keeps the last piece inside the stream.
      frames.Add(stream.data() + at, std::min(chunk, stream.size() - at));
      while (frames.Next(payload, 0, 15)) fields.push_back(RecordReader(payload).U32());
    }
    EXPECT_EQ(fields, (std::vector<uint32_t>{1, 2})) << "in pieces of " << chunk;
    EXPECT_FALSE(frames.Partial());
  }
}

TEST(IncomingFrames, AFrameBegunIsOwedWithinItsDeadline) {
  struct Case {
    const char* What;
    std::string Bytes;
    bool Owed;
  };
  // 8u << 20 is 8388608 bytes, a length still within the limit, so the frame is waited for and not
  // refused at once. Heartbeat bytes that follow it count as its payload: they come out as no
  // frame and do not extend the deadline.
  const Case cases[] = {
      {"8 MiB announced, nothing after", LengthOnly(8u << 20), true},
      {"half a length", std::string("\x07\x00", 2), true},
      {"8 MiB announced, then heartbeats inside it", LengthOnly(8u << 20) + FrameOf(RunnerRecord::Heartbeat, 1), true},
      {"a whole frame", FrameOf(RunnerRecord::Timed, 1), false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    IncomingFrames frames;
    frames.Add(c.Bytes.data(), c.Bytes.size());
    std::string payload;
    // Begun at 2 s into the wait: owed by 17 s.
    for (double seconds : {2.0, 10.0, 17.0}) {
      // The time is passed in, not read from a clock, so the test can jump ahead without sleeping.
      // Whole frames are drained here, which leaves only an unfinished one for Partial().
      while (frames.Next(payload, seconds, 15)) {
      }
    }
    EXPECT_EQ(frames.Partial(), c.Owed) << c.What;
    if (!c.Owed) continue;
    try {
      // The frame was first seen at 2 s and has 15 s, so 17.0 above was still in time and 17.1 is
      // late.
      frames.Next(payload, 17.1, 15);
      ADD_FAILURE() << c.What << ": not refused after its deadline";
    } catch (const EFailure& e) {
      EXPECT_STREQ(e.what(), "its runner process did not send a whole record within 15 s") << c.What;
    }
  }
}

TEST(IncomingFrames, ANewWaitCountsFromItsOwnStart) {
  IncomingFrames frames;
  const std::string begun = LengthOnly(100);
  frames.Add(begun.data(), begun.size());
  std::string payload;
  // The first call that sees the unfinished frame starts its time, here at 50 s, which would put
  // its deadline at 65 s.
  EXPECT_FALSE(frames.Next(payload, 50, 15));
  // A new wait counts its seconds from zero again, so the old start must be forgotten while the
  // bytes stay. The next call, at 1 s, becomes the start: 16 s is just in time and 16.5 s is late.
  // With the start left at 50, neither would raise.
  frames.NewWait();
  EXPECT_FALSE(frames.Next(payload, 1, 15));
  EXPECT_NO_THROW(frames.Next(payload, 16, 15));
  EXPECT_THROW(frames.Next(payload, 16.5, 15), EFailure);
}

TEST(IncomingFrames, ALengthThatIsNoRecordIsRefusedAtOnce) {
  for (const uint32_t length : {0u, 1u, RunnerMaxFrame + 1}) {
    IncomingFrames frames;
    // The two extra bytes more than cover the lengths 0 and 1, so those are refused for the length
    // itself and not for missing payload.
    const std::string bytes = LengthOnly(length) + "xx";
    frames.Add(bytes.data(), bytes.size());
    // Reported as waiting so that the caller goes on to Next, which raises, and does not sit out
    // its time for bytes that cannot help.
    EXPECT_TRUE(frames.AnswerWaiting()) << length << ": nothing to wait for";
    std::string payload;
    // At 0 s no deadline can have passed, so the refusal comes from the length.
    EXPECT_THROW(frames.Next(payload, 0, 15), EFailure) << length;
  }
}

// An answer that has come ends the budget's judgement; the records that
// come unasked do not, nor does an answer not yet whole.
TEST(IncomingFrames, AnAnswerWaitsOnlyWhenOneIsWhole) {
  // Three kinds of record a runner sends without having been asked for them; a request is not
  // answered by them.
  const std::string unasked = FrameOf(RunnerRecord::Heartbeat, 1) + FrameOf(RunnerRecord::StringTimed, 1) +
                              FrameOf(RunnerRecord::FatalSignal, 1);
  const std::string answer = FrameOf(RunnerRecord::Validated, 1);
  struct Case {
    const char* What;
    std::string Bytes;
    bool Waiting;
  };
  const Case cases[] = {
      {"unasked records only", unasked, false},
      {"an answer behind them", unasked + answer, true},
      {"an answer cut short", unasked + answer.substr(0, answer.size() - 1), false},
  };
  for (const Case& c : cases) {
    // Next is not called first, so AnswerWaiting has to look past the three whole unasked frames
    // itself to find the answer behind them. In the last case that answer lacks a single byte and
    // does not count yet.
    IncomingFrames frames;
    frames.Add(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(frames.AnswerWaiting(), c.Waiting) << c.What;
  }
}
