// Ctrl-C and SIGTERM while an InterruptScope lives: the first only sets the
// flag, a second ends the program at once unless a file is being replaced.
#include "platform/Interrupt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

TEST(Interrupt, TheFirstSignalOnlySetsTheFlag) {
  // Each pass opens its own scope, so the flag left by SIGINT is clear again before SIGTERM is
  // tried.
  for (int signal : {SIGINT, SIGTERM}) {
    const InterruptScope scope;
    EXPECT_FALSE(InterruptRequested());
    EXPECT_NO_THROW(ThrowIfInterrupted());
    // raise returns only after the handler has run, so the flag can be checked on the next line.
    std::raise(signal);
    EXPECT_EQ(InterruptSignal(), signal);
    try {
      ThrowIfInterrupted();
      ADD_FAILURE() << "no EInterrupted after signal " << signal;
    } catch (const EInterrupted& e) {
      EXPECT_EQ(e.Signal, signal);
    }
  }
}

TEST(Interrupt, AScopeStartsWithTheFlagClearAndPutsTheOldHandlerBack) {
  struct sigaction before {};
  // With a null new action, sigaction only reports the handler in force.
  sigaction(SIGINT, nullptr, &before);
  {
    const InterruptScope scope;
    std::raise(SIGINT);
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // Outside a scope nothing stops for the signal the scope took.
  EXPECT_FALSE(InterruptRequested());
  EXPECT_NO_THROW(ThrowIfInterrupted());
  // A new scope must not inherit the signal that the first one received.
  const InterruptScope again;
  EXPECT_FALSE(InterruptRequested());
}

using InterruptDeathTest = ::testing::Test;

// The child has to die of the signal itself with nothing on stderr; reaching "went on" would fail
// both checks.
TEST_F(InterruptDeathTest, ASecondSignalEndsTheProgramAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const InterruptScope scope;
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::fputs("went on", stderr);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "^$");
}

// The second signal arrives while the replacement scope lives and must take effect when that scope
// closes. So "file complete" is still written, but ", went on" is not.
TEST_F(InterruptDeathTest, ASecondSignalWaitsUntilTheFileIsReplaced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const InterruptScope scope;
        std::raise(SIGTERM);
        {
          const FileReplacementScope replacing;
          std::raise(SIGTERM);
          std::fputs("file complete", stderr);
        }
        std::fputs(", went on", stderr);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^file complete$");
}

}  // namespace
