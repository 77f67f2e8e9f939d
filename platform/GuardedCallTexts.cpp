// The texts of what a guarded call broke or changed, read from the recovery
// point: the same on every platform.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GuardedCall.h"

namespace {


// In the order of ToolSegments and of the index packed into SegmentChange; all three must agree.
const char* const SegmentNames[5] = {"SS", "DS", "ES", "FS", "GS"};

// The flags of a changed EFLAGS value that the thunk checks, by name.
std::string FlagNames(uint32_t changed) {
  std::string names;
  const struct {
    uint32_t bit;
    const char* name;
  } flags[] = {{0x100, "TF"}, {0x400, "DF"}, {0x4000, "NT"}, {0x40000, "AC"}, {0x200000, "ID"}};
  for (const auto& flag : flags)
    if (changed & flag.bit) names += std::string(names.empty() ? "" : ", ") + flag.name;
  return names;
}

}  // namespace

// `digits` is a minimum width: shorter values are padded with zeros, longer ones printed in full.
std::string HexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Only the first match is reported, so the order of the tests matters: EBX and EBP both lost (1 |
// 8) gives the EBX text.
const char* ContractBreakText(uint32_t breaks) {
  if (breaks & (BreakEbx | BreakEsi | BreakEdi)) return "EBX, EDI or ESI register not preserved";
  if (breaks & BreakEbp) return "EBP register not preserved";
  if (breaks & BreakEsp) return "ESP register not preserved";
  if (breaks & BreakDirectionFlag) return "Direction flag not preserved";
  return "Passed register test";
}

std::string TakeStateBreakText() {
  RecoveryPoint& point = CurrentRecoveryPoint;
  uint32_t breaks = point.StateBreaks;
  point.StateBreaks = 0;
  // MXCSR as the thread was prepared with, its exception flags aside.
  if (ThunkChecksMxcsr) {
    uint32_t now;
    asm volatile("stmxcsr %0" : "=m"(now));
    // The mask leaves out the six low bits, the sticky exception flags that ordinary SSE
    // arithmetic sets: 0x1F80 against 0x1FA0 is no change, against 0x9F80 it is.
    if ((now ^ point.Mxcsr) & 0xFFC0) {
      // A change noted earlier keeps its values, since the first one is what gets reported.
      if (!(breaks & StateMxcsr)) {
        point.MxcsrBefore = point.Mxcsr;
        point.MxcsrAfter = now;
      }
      breaks |= StateMxcsr;
      asm volatile("ldmxcsr %0" : : "m"(point.Mxcsr));
    }
  }
  std::vector<std::string> parts;
  if (breaks & StateX87ControlWord)
    parts.push_back("x87 control word changed from " + HexText(point.ControlWordBefore, 4) + " to " +
                    HexText(point.ControlWordAfter, 4));
  if (breaks & StateMxcsr)
    parts.push_back("MXCSR changed from " + HexText(point.MxcsrBefore, 4) + " to " + HexText(point.MxcsrAfter, 4));
  if (breaks & StateFlags) {
    const uint32_t after = point.FlagsAfter;
    // Only the value after the call is stored, so the one before is rebuilt with the unchecked
    // bits copied. With ToolSystemFlags 0x200000, 0x240246 gives 0x200246, and the difference
    // names AC.
    const uint32_t before = (after & ~CheckedFlags) | ToolSystemFlags;
    parts.push_back("EFLAGS changed from " + HexText(before, 8) + " to " + HexText(after, 8) + " (" +
                    FlagNames((before ^ after) & CheckedFlags & ~EflagsDirection) + ")");
  }
  if (breaks & StateSegment) {
    // The index is stored plus one: 0x00040063 means FS with value 0x0063, while an empty field
    // wraps to a huge index and is skipped.
    const uint32_t index = (point.SegmentChange >> 16) - 1;
    if (index < 5)
      parts.push_back(std::string(SegmentNames[index]) + " changed from " + HexText(ToolSegments[index], 4) + " to " +
                      HexText(point.SegmentChange & 0xFFFF, 4));
  }
  if (breaks & StateAboveReturnAddress) parts.push_back("wrote above its return address, into its caller's stack");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

bool FaultWroteIntoArgumentString() {
  const RecoveryPoint& point = CurrentRecoveryPoint;
  if (point.FaultSignal != SIGSEGV || !point.FaultWasWrite || point.Argument == 0) return false;
  int32_t length;
  std::memcpy(&length, reinterpret_cast<const void*>(point.Argument - 4), sizeof length);
  // Signed 64-bit, so that an address below the string gives a negative offset instead of
  // wrapping.
  const int64_t offset = static_cast<int64_t>(point.FaultAddress) - point.Argument;
  // For length 5 the offsets -8 to 11 count, the terminating zero being at 5; a negative length is
  // taken as 0.
  return offset >= -8 && offset < int64_t{length < 0 ? 0 : length} + 7;
}
