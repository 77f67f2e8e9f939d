/*
 * Turns the clock times passed in into a progress line with a projected time left; Start must come
 * first, since it sets the total and the starting time.
 */
#include "app/RunProgress.h"

#include <cmath>
#include <cstdio>

void RunProgress::Start(int count, Clock::time_point now) {
  count_ = count;
  started_ = now;
}

void RunProgress::Drop(int count) { count_ -= count; }

std::string RunProgress::Line(int index, const std::string& name, const std::string& result,
                              Clock::time_point now) const {
  const int done = index + 1;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  // The rows left, each taking as long as the rows so far took on average.
  const int expected = planned_ > 0 ? planned_ : count_;
  // With 4 rows done in 20 s and 10 expected, 20 / 4 * 6 gives 30 s; at or past the expected
  // number the time left is 0.
  const double left = done < expected ? elapsed / done * (expected - done) : 0.0;
  char head[32];
  std::snprintf(head, sizeof head, "%2d/%d ", done, count_);
  return head + name + " " + result + " (" + TimeLeftText(left) + " left)";
}

std::string TimeLeftText(double seconds) {
  // Rounded before the unit is chosen, so 59.6 gives "1 min 00 s" and not "60 s".
  const long whole = seconds > 0 ? std::lround(seconds) : 0;
  char text[32];
  if (whole < 60)
    std::snprintf(text, sizeof text, "%ld s", whole);
  else if (whole < 3600)
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole % 3600 / 60);
  return text;
}
