#pragma once
// The progress lines of an unattended run without a window: per row its
// number out of the total, its name, its result, and the time left as the
// rows so far let it be estimated, e.g.
//   " 7/80 CharPos_WQB_MMX_1_c Passed (40 s left)"
#include <chrono>
#include <string>

class RunProgress {
 public:
  using Clock = std::chrono::steady_clock;

  void Start(int count, Clock::time_point now);
  // Takes `count` rows off the total, rows that will not be done after all
  // (the further runs of a candidate that failed).
  void Drop(int count);
  // The time left is then estimated over `count` rows in all instead of the
  // total, when that is known better than at the start (the rounds a
  // comparison will likely take); the line still counts out of the total.
  void Plan(int count) { planned_ = count; }
  // The line for row `index` (0-based) done at `now`.
  std::string Line(int index, const std::string& name, const std::string& result, Clock::time_point now) const;

 private:
  int count_ = 0;
  int planned_ = 0;  // 0: the total
  Clock::time_point started_{};
};

// A duration for a person: "7 s", "2 min 05 s", "1 h 03 min".
std::string TimeLeftText(double seconds);
