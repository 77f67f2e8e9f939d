#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int ThreadNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// Both levels are relative to the nice value the thread started with; LOWEST
// is always allowed, HIGHEST settles for what the user may have but never
// ends below where it was.
TEST(ThreadPriority, LowestIsTwoAboveTheStartAndHighestNeverLowersIt) {
  const int start = ThreadNice();
  ASSERT_TRUE(SetCurrentThreadPriority(ThreadPriority::Lowest));
  EXPECT_EQ(ThreadNice(), start + 2);
  EXPECT_EQ(NiceValueOf(ThreadPriority::Lowest), start + 2);
  // What Highest asks for, whether or not it is granted.
  EXPECT_EQ(NiceValueOf(ThreadPriority::Highest), start - 2);
  ASSERT_TRUE(SetCurrentThreadPriority(ThreadPriority::Highest));
  if (geteuid() == 0) {
    EXPECT_EQ(ThreadNice(), start - 2);
  } else {
    EXPECT_LE(ThreadNice(), start + 2);
  }
}

bool Refuse(ThreadPriority) { return false; }

TEST(ThreadPriority, AReplacedSetterHoldsForItsScopeOnly) {
  {
    ScopedThreadPrioritySetter refuse(Refuse);
    EXPECT_FALSE(SetCurrentThreadPriority(ThreadPriority::Lowest));
  }
  EXPECT_TRUE(SetCurrentThreadPriority(ThreadPriority::Lowest));
}

}  // namespace
