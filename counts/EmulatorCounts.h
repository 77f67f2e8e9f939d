#pragma once
// Exact counts on a machine without hardware counters: the rows' routines
// run under Debian's qemu-i386 in the counting program (charpos-counter),
// and the tool's plugin counts, instruction by instruction as the emulator
// executes them, what each call runs between its markers
// (counts/CountMarkers.h). The emulator is a real, packaged engine: it
// decodes what the tool's routines use (SSE2 to SSE4.2, AVX2, BMI2,
// segment-override prefixes), and a count comes out the same on every run
// whatever else the machine does.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "report/RowCounts.h"

// Each call is made this many times on every string and character; the
// counts must agree, or the routine is not one whose count can be told.
constexpr int CountedCallsPerString = 2;

struct EmulatorSetup {
  std::string Qemu;     // qemu-i386
  std::string Plugin;   // the counting plugin (a host shared object)
  std::string Counter;  // charpos-counter (an i386 program)
  std::string Version;  // what the emulator says of itself, e.g. "qemu-i386 version 7.2.22"
};

// Looks for the three: the emulator as CHARPOS_QEMU names it, else
// qemu-i386 on PATH; the plugin and the counter beside the running program
// (charpos-counter in its folder, the plugin in ../lib/charpos/). Without
// one of them: nothing, and `reason` says which is missing and where it was
// looked for.
std::optional<EmulatorSetup> FindEmulator(std::string& reason);

struct CountRequest {
  std::string Name, AlignmentDigit;
};

// One run of the counting program as the tool reads it back: the rows it
// reported on (its standard output) paired in order with the plugin's
// blocks of counts. Rows the run did not reach are not in the result.
// `ended` says how the run ended, for a row the run died in.
std::vector<RowCounts> ReadEmulatorCounts(const std::vector<CountRequest>& rows, const std::string& pluginText,
                                          const std::string& counterText, const std::string& ended);

// Counts every row under the emulator, the user's `files` loaded into the
// counting program. A row whose routine ends or hangs the emulation gets
// that reason, and the rows after it are counted in a new run. One progress
// line per row on `progress` (may be null).
std::vector<RowCounts> CountUnderEmulator(const EmulatorSetup& setup, const std::vector<CountRequest>& rows,
                                          const std::vector<std::string>& files, std::FILE* progress);
