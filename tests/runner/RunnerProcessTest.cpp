// The tool's side of a runner that stops sending in the middle of a record:
// the request fails in seconds instead of waiting for the rest for good,
// and a Ctrl-C meanwhile ends it at once.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "candidates/CandidateRegistry.h"
#include "platform/Interrupt.h"
#include "runner/RunnerProcess.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerWatch.h"
#include "tests/support/TestFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CutShortCase {
  const char* Name;
  const char* Sent;  // after the Hello, as printf octal escapes
};

// A frame length of 8 MiB with nothing after it; half a length.
const CutShortCase CutShortCases[] = {
    {"announced_and_never_sent", "\\000\\000\\200\\000"},
    {"half_a_length", "\\007\\000"},
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.Name; }

class RunnerCutShort : public ::testing::TestWithParam<CutShortCase> {
 protected:
  void SetUp() override {
    RecordWriter hello(RunnerRecord::Hello);
    hello.U32(RunnerProtocolVersion).Str("a runner that stops").Str("");
    const std::string helloFile = (folder_.Path() / "hello").string();
    std::ofstream(helloFile, std::ios::binary) << hello.Frame();
    runner_ = (folder_.Path() / "runner.sh").string();
    std::ofstream(runner_) << "#!/bin/sh\ncat '" << helloFile << "' >&3\nprintf '" << GetParam().Sent
                           << "' >&3\nexec sleep 60\n";
    chmod(runner_.c_str(), 0755);
    SetRunnerProgramPath(runner_);
  }
  void TearDown() override { SetRunnerProgramPath(""); }

  TestFolder folder_;
  std::string runner_;
};

TEST_P(RunnerCutShort, FailsTheRequestInSeconds) {
  RunnerProcess process;
  RecordWriter request(RunnerRecord::Validate);
  request.Str("CharPos_Any");
  const Clock::time_point start = Clock::now();
  try {
    process.Exchange(request, RunnerLimits{30, "validation", false});
    FAIL() << "an answer from a runner that sent none";
  } catch (const ERunnerFailure& e) {
    // The record begun is what the runner owes, not a heartbeat.
    EXPECT_EQ(std::string(e.what()), "its runner process did not send a whole record within " +
                                         SecondsText(CandidateTimeoutSeconds() + WatchdogGraceSeconds));
  }
  // Far beyond the deadline: only a wait for good gets here.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 60);
  EXPECT_FALSE(process.Running());
}

TEST_P(RunnerCutShort, ACtrlCEndsTheWaitAtOnce) {
  RunnerProcess process;
  RecordWriter request(RunnerRecord::Validate);
  request.Str("CharPos_Any");
  const InterruptScope scope;
  std::thread interrupt([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(getpid(), SIGINT);
  });
  const Clock::time_point start = Clock::now();
  bool interrupted = false;
  try {
    process.Exchange(request, RunnerLimits{30, "validation", false});
  } catch (const EInterrupted&) {
    interrupted = true;
  } catch (const ERunnerFailure& e) {
    ADD_FAILURE() << e.what();
  }
  interrupt.join();
  EXPECT_TRUE(interrupted);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.3);
  EXPECT_FALSE(process.Running());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerCutShort, ::testing::ValuesIn(CutShortCases),
                         [](const ::testing::TestParamInfo<CutShortCase>& info) { return info.param.Name; });

}  // namespace
