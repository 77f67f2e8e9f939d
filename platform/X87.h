#pragma once
// The x87 control word the tool runs under, and a scope that switches to another
// word for a while (the toolkit's own code expects masked exceptions).
#include <cstdint>
#include <cstring>

// Extended precision, round to nearest; invalid-operation, zero-divide and
// overflow exceptions unmasked, so 0/0 raises instead of giving a NaN.
constexpr uint16_t ToolControlWord = 0x1332;
// The processor's reset value, all exceptions masked; what libraries expect.
constexpr uint16_t DefaultControlWord = 0x037F;
// Bit 6 is reserved and reads back as 1 on current processors.
constexpr uint16_t ControlWordReservedBit = 0x0040;

inline uint16_t GetX87ControlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void SetX87ControlWord(uint16_t cw) {
  // Clear pending exceptions first, or the first later x87 instruction raises them.
  asm volatile("fnclex\n\tfldcw %0" : : "m"(cw) : "memory");
}

// Compares control words as the processor reports them (reserved bit masked).
inline bool SameControlWord(uint16_t a, uint16_t b) {
  return (a & ~ControlWordReservedBit) == (b & ~ControlWordReservedBit);
}

// The x87 unit's status and tag words, as a check reads them after a
// candidate's call: the tag word is 0xFFFF when every register is empty, and
// the status word's error-summary bit (0x0080) says an unmasked exception is
// pending. FNSTENV masks every exception as a side effect; FLDENV puts the
// environment back as it was, so reading changes nothing.
struct X87State {
  uint16_t Status;
  uint16_t Tag;
};

inline X87State ReadX87State() {
  uint8_t environment[28];
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment) : : "memory");
  X87State state;
  std::memcpy(&state.Status, environment + 4, sizeof state.Status);
  std::memcpy(&state.Tag, environment + 8, sizeof state.Tag);
  return state;
}

// Re-initialises the x87 unit (empty register stack, no pending exception) and
// loads the tool's control word: done after every caught processor fault.
inline void ResetX87() {
  uint16_t cw = ToolControlWord;
  asm volatile("fninit\n\tfldcw %0" : : "m"(cw) : "memory");
}

// Loads `word` for the lifetime of the scope and restores the previous one.
class X87ControlWordScope {
 public:
  explicit X87ControlWordScope(uint16_t word) : saved_(GetX87ControlWord()) { SetX87ControlWord(word); }
  ~X87ControlWordScope() { SetX87ControlWord(saved_); }
  X87ControlWordScope(const X87ControlWordScope&) = delete;
  X87ControlWordScope& operator=(const X87ControlWordScope&) = delete;

 private:
  uint16_t saved_;
};

// MXCSR as libraries expect it (every SSE exception masked, round to nearest)
// for the lifetime of the scope, where the processor has it: a candidate's
// unmasked SSE exceptions are put back only after its test, and the toolkit
// may run in between.
class DefaultMxcsrScope {
 public:
  DefaultMxcsrScope() : active_(__builtin_cpu_supports("sse")) {
    if (!active_) return;
    asm volatile("stmxcsr %0" : "=m"(saved_));
    const uint32_t defaults = 0x1F80;
    asm volatile("ldmxcsr %0" : : "m"(defaults));
  }
  ~DefaultMxcsrScope() {
    if (active_) asm volatile("ldmxcsr %0" : : "m"(saved_));
  }
  DefaultMxcsrScope(const DefaultMxcsrScope&) = delete;
  DefaultMxcsrScope& operator=(const DefaultMxcsrScope&) = delete;

 private:
  bool active_;
  uint32_t saved_ = 0;
};
