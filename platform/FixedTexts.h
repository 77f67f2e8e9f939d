#pragma once
// Failure texts that users see and that their scripts may match: in message
// boxes, in a row's failure line, in the headless commands' output and in
// report files. They are kept word for word, so do not reword them.
//
// They name another system's calls, not what runs here (nice values,
// CLOCK_MONOTONIC_RAW, uname, pthreads): the texts are part of what the tool
// shows, and changing them would break whatever reads them. The code around
// them is named for what it does here.

// Validate All could not lower the thread's priority.
constexpr const char* PriorityLowestFailedText = "SetThreadPriority to THREAD_PRIORITY_LOWEST failed";
// Benchmark All could not raise the thread's priority.
constexpr const char* PriorityHighestFailedText = "SetThreadPriority to THREAD_PRIORITY_HIGHEST failed";
// The timing run could not read the monotonic clock.
constexpr const char* ClockReadFailedText = "QueryPerformanceCounter failed";
// The timing run could not read the monotonic clock's ticks per second.
constexpr const char* ClockRateFailedText = "QueryPerformanceFrequency failed";

// The call names a system-error message starts with ("<call>: System Error.
// ..."), for the platform calls the description texts make. Kept as they
// are for the same reason.
constexpr const char* ClockReadCallName = "QueryPerformanceCounter";
constexpr const char* ClockRateCallName = "QueryPerformanceFrequency";
constexpr const char* OsVersionCallName = "GetVersionEx";
constexpr const char* ThreadStartCallName = "CreateThread";
constexpr const char* ThreadPinCallName = "SetThreadAffinityMask";
constexpr const char* ThreadWaitCallName = "WaitForMultipleObjects";

// A timed call's result was not the right answer, although the routine
// answered right when checked: the row gets no figure.
constexpr const char* AnswersDifferentlyWhileTimedText = "answers differently while timed";
