#include "validation/StrictCheck.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "candidates/ReferenceCharPos.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/GuardedPages.h"
#include "platform/X87.h"
#include "validation/RoutineDiagnosis.h"

namespace {

// The characters sought: the zero byte (also the terminator), both ends of
// the signed and unsigned byte ranges, and two ordinary ones. Near misses of
// each (one bit off, sign bit off) fill the strings around them.
constexpr uint8_t SoughtCharacters[] = {0x00, 0x41, 0x7F, 0x80, 0xA3, 0xFF};

// Short strings get every position of the character; these lengths beyond
// them get a sample of positions around word, vector and page boundaries.
constexpr int32_t AllPositionsUpTo = 40;
constexpr int32_t LongerLengths[] = {47,  48,   49,   63,   64,   65,   100,  127,  128,  129,
                                     255, 256,  257,  1000, 4089, 4090, 4095, 4096, 4097, 8191,
                                     8192, 8193};
// Lengths for the strings at the inaccessible pages: all short ones, and
// strings that themselves span one or two page boundaries.
constexpr int32_t GuardedUpTo = 80;
constexpr int32_t GuardedLongerLengths[] = {127, 128, 129, 255, 256, 1000, 4088, 4089, 4090, 4091, 4095,
                                            4096, 4097, 8185, 8191, 8192, 8193};

// The longest string of any probe.
constexpr int32_t MaxLength = 8193;
// How many different starting places in the prepared filler run probes take.
constexpr uint32_t FillerVariety = 256;

// Bytes readable after the terminating zero.
constexpr int32_t Slack = 6;

// A small fixed-sequence generator of its own, so the check sees the same
// probes on every run and draws nothing from the validation generator.
class ProbeRandom {
 public:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_ = 0x2545F491;
};

// The status word's error-summary bit: an unmasked x87 exception is pending
// and would be raised by the tool's next floating-point instruction.
constexpr uint16_t X87ErrorSummary = 0x0080;

// Empties the x87 stack a candidate left in use and keeps the caller's
// control word.
void ClearX87() {
  const uint16_t word = GetX87ControlWord();
  asm volatile("fninit" : : : "memory");
  SetX87ControlWord(word);
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string BrokenRegisters(uint32_t breaks) {
  std::string names;
  auto add = [&](uint32_t bit, const char* name) {
    if (!(breaks & bit)) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  add(BreakEbx, "EBX");
  add(BreakEsi, "ESI");
  add(BreakEdi, "EDI");
  add(BreakEbp, "EBP");
  add(BreakEsp, "ESP");
  if (breaks & BreakDirectionFlag) {
    if (!names.empty()) names += " and ";
    names += "the direction flag";
  }
  return names + " not preserved";
}

std::string Bytes(int64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Where a faulting address lies relative to the probe's string, when it lies
// near it at all (a misaligned vector access reports address 0).
std::string FaultPlace(uintptr_t address, const StrictProbe& probe) {
  if (!probe.Str || address == 0) return "";
  const int64_t offset = static_cast<int64_t>(address) - static_cast<int64_t>(reinterpret_cast<uintptr_t>(probe.Str));
  if (offset > (int64_t{1} << 20) || offset < -(int64_t{1} << 20)) return "";
  const int64_t lastAllowed = int64_t{probe.Length} + Slack;
  if (offset > lastAllowed)
    return " (P + " + std::to_string(offset) + ", " + Bytes(offset - lastAllowed) +
           " past the sixth byte after the terminating zero)";
  if (offset < -4)
    return " (P - " + std::to_string(-offset) + ", " + Bytes(-4 - offset) + " before the length field)";
  return " (P " + std::string(offset < 0 ? "- " : "+ ") + std::to_string(offset < 0 ? -offset : offset) +
         ", inside the readable bytes)";
}

// One mapping: [inaccessible][readable pages][inaccessible]. Strings with a
// guard before them start their length field at the first readable byte;
// strings with a guard after them end their readable bytes at the last one;
// the others lie across the first page boundary inside.
class ProbeArena {
 public:
  ProbeArena() : pages_(ReadablePages * GuardedPages::PageSize()) {
    std::memset(pages_.Begin(), 0xEE, pages_.ReadableSize());
  }

  // Where P goes for a string of `length` characters.
  uint8_t* Place(StrictPlacement placement, int32_t length, int startMod16) {
    switch (placement) {
      case StrictPlacement::GuardBefore: return pages_.Begin() + 4;
      case StrictPlacement::GuardAfter: return pages_.End() - length - Slack - 1;
      default: return pages_.Begin() + GuardedPages::PageSize() - 32 + startMod16;
    }
  }

 private:
  // Room for the longest open string (8193 characters starting 32 bytes
  // before the first boundary) and the longest guarded ones.
  static constexpr size_t ReadablePages = 4;

  GuardedPages pages_;
};

class StrictChecker {
 public:
  explicit StrictChecker(CharPosFunction candidate) : candidate_(candidate) {}

  StrictCheckResult Run() {
    PrepareThreadForGuardedCalls();
    TakeContractBreaks();
    TakeStateBreakText();
    // The signal mask and the tool's handlers cost system calls to read:
    // once around the whole check.
    const SignalStateCheck signals;
    // Every probe returns false once one has failed, which ends the loops.
    RunNullProbes() && RunOpenProbes() && RunGuardedProbes(StrictPlacement::GuardAfter) &&
        RunGuardedProbes(StrictPlacement::GuardBefore) && RunZeroLengthProbes();
    if (const std::string changed = signals.Changes(); !changed.empty() && result_.Passed) {
      result_.Passed = false;
      result_.Failure = "after " + std::to_string(result_.Probes) + " probes: " + changed;
    }
    return result_;
  }

 private:
  bool RunNullProbes() {
    for (uint8_t chr : SoughtCharacters) {
      StrictProbe probe;
      probe.Eax = Junk(chr);
      probe.Placement = StrictPlacement::Null;
      if (!Probe(probe)) return false;
    }
    return true;
  }

  bool RunOpenProbes() {
    for (int startMod16 = 0; startMod16 < 16; ++startMod16) {
      for (int32_t length = 0; length <= AllPositionsUpTo; ++length)
        for (int32_t position = 0; position <= length; ++position)
          for (uint8_t chr : SoughtCharacters)
            if (!Build(StrictPlacement::Open, chr, length, position, startMod16)) return false;
      int next = 0;
      for (int32_t length : LongerLengths)
        for (int32_t position : SampledPositions(length))
          if (!Build(StrictPlacement::Open, SoughtCharacters[next++ % std::size(SoughtCharacters)], length,
                     position, startMod16))
            return false;
    }
    return true;
  }

  bool RunGuardedProbes(StrictPlacement placement) {
    std::vector<int32_t> lengths;
    for (int32_t length = 0; length <= GuardedUpTo; ++length) lengths.push_back(length);
    lengths.insert(lengths.end(), std::begin(GuardedLongerLengths), std::end(GuardedLongerLengths));
    for (int32_t length : lengths)
      for (int32_t position : SampledPositions(length))
        for (uint8_t chr : SoughtCharacters)
          if (!Build(placement, chr, length, position, 0)) return false;
    return true;
  }

  // A length field of 0 while the memory still holds the character: the
  // answer is 0 whatever the bytes say.
  bool RunZeroLengthProbes() {
    for (StrictPlacement placement : {StrictPlacement::Open, StrictPlacement::GuardBefore})
      // A string after the guard page has one place only.
      for (int startMod16 = 0; startMod16 < (placement == StrictPlacement::Open ? 16 : 1); ++startMod16)
        for (uint8_t chr : SoughtCharacters) {
          uint8_t* p = arena_.Place(placement, 1, startMod16);
          WriteHeader(p, 0, placement);
          p[0] = chr;
          p[1] = 0;
          std::memset(p + 2, chr, Slack);
          if (!ProbeAt(p, chr, 0, 0, true, placement)) return false;
        }
    return true;
  }

  // Position 0 (absent), the ends and the middle, and the places around
  // 4-, 8- and 16-byte blocks.
  static std::vector<int32_t> SampledPositions(int32_t length) {
    std::vector<int32_t> positions{0};
    for (int32_t p : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33})
      if (p <= length) positions.push_back(p);
    for (int32_t fromEnd : {16, 15, 9, 8, 7, 3, 2, 1, 0}) {
      const int32_t p = length - fromEnd;
      if (p > 33) positions.push_back(p);
    }
    if (length / 2 > 33 && length / 2 < length - 16) positions.push_back(length / 2);
    return positions;
  }

  const std::vector<uint8_t>& Filler(uint8_t chr) {
    std::vector<uint8_t>& filler = fillers_[chr];
    if (filler.empty()) {
      filler.resize(MaxLength + FillerVariety);
      for (uint8_t& b : filler) b = Other(chr);
    }
    return filler;
  }

  uint32_t Junk(uint8_t chr) { return (random_.Next() & 0xFFFFFF00u) | chr; }

  // A byte other than `chr`: mostly its near misses, the rest random.
  uint8_t Other(uint8_t chr) {
    const uint32_t r = random_.Next();
    uint8_t b;
    switch (r & 7) {
      case 0: b = chr ^ 0x01; break;
      case 1: b = chr ^ 0x80; break;
      case 2: b = static_cast<uint8_t>(chr + 1); break;
      case 3: b = static_cast<uint8_t>(chr - 1); break;
      case 4: b = chr ^ 0x20; break;
      default: b = static_cast<uint8_t>(r >> 8); break;
    }
    return b == chr ? static_cast<uint8_t>(chr ^ 0x10) : b;
  }

  // The reference count is no candidate's business; a recognisable value
  // makes a candidate that takes it for the length fail. With the guard
  // before the length field there is no reference count to write.
  static void WriteHeader(uint8_t* p, int32_t length, StrictPlacement placement) {
    if (placement != StrictPlacement::GuardBefore) {
      const int32_t referenceCount = 0x7F7F7F7F;
      std::memcpy(p - 8, &referenceCount, sizeof referenceCount);
    }
    std::memcpy(p - 4, &length, sizeof length);
  }

  bool Build(StrictPlacement placement, uint8_t chr, int32_t length, int32_t position, int startMod16) {
    uint8_t* p = arena_.Place(placement, length, startMod16);
    WriteHeader(p, length, placement);
    // The characters around the match are near misses and random bytes other
    // than the character, taken from a different place of a prepared run for
    // every probe: drawing them byte by byte would cost more than the calls.
    const std::vector<uint8_t>& filler = Filler(chr);
    std::memcpy(p, filler.data() + random_.Next() % FillerVariety, length);
    if (position) {
      p[position - 1] = chr;
      // The character comes back after its first occurrence: the first one is
      // the answer.
      for (int32_t again : {position + 1, position + 4, position + 16})
        if (again <= length) p[again - 1] = chr;
    }
    p[length] = 0;
    // What lies past the terminating zero is the character itself, so a
    // candidate that counts a match there gives a wrong answer.
    std::memset(p + length + 1, chr, Slack);
    if (placement == StrictPlacement::Open) std::memset(p + length + 1 + Slack, chr, 16);
    return ProbeAt(p, chr, length, position, false, placement);
  }

  bool ProbeAt(const uint8_t* p, uint8_t chr, int32_t length, int32_t position, bool behindZeroLength,
               StrictPlacement placement) {
    StrictProbe probe;
    probe.Eax = Junk(chr);
    probe.Str = reinterpret_cast<const char*>(p);
    probe.Length = length;
    probe.StartMod16 = static_cast<int>(reinterpret_cast<uintptr_t>(p) & 15);
    probe.Position = position;
    probe.CharacterBehindZeroLength = behindZeroLength;
    probe.Placement = placement;
    return Probe(probe);
  }

  bool Probe(StrictProbe& probe) {
    probe.Expected = ReferenceCharPos(static_cast<uint8_t>(probe.Eax), probe.Str);
    ++result_.Probes;
    std::string failure;
    // The string from its length field to its terminating zero, to see a
    // write into it.
    if (probe.Str) input_.assign(probe.Str - 4, probe.Str + probe.Length + 1);
    try {
      const int32_t returned = CallCandidate(candidate_, probe.Eax, probe.Str);
      if (returned != probe.Expected)
        failure = "returned " + std::to_string(returned) + ", expected " + std::to_string(probe.Expected);
    } catch (const EProcessorFault& fault) {
      failure = fault.what();
      if (fault.Signal() == SIGSEGV || fault.Signal() == SIGBUS)
        failure += FaultPlace(CurrentRecoveryPoint.FaultAddress, probe);
    }
    if (probe.Str && std::memcmp(input_.data(), probe.Str - 4, input_.size()) != 0)
      failure += (failure.empty() ? "" : "; ") + std::string("wrote into its input string");
    const uint32_t breaks = TakeContractBreaks();
    if (breaks) failure += (failure.empty() ? "" : "; ") + BrokenRegisters(breaks);
    if (const std::string changed = TakeStateBreakText(); !changed.empty())
      failure += (failure.empty() ? "" : "; ") + changed;
    const X87State x87 = ReadX87State();
    if (x87.Tag != 0xFFFF)
      failure += (failure.empty() ? "" : "; ") + std::string("x87 register stack not empty after the call (tag word ") +
                 Hex(x87.Tag, 4) + "): EMMS missing after MMX code?";
    else if (x87.Status & X87ErrorSummary)
      failure += (failure.empty() ? "" : "; ") + std::string("x87 exception left pending (status word ") +
                 Hex(x87.Status, 4) + ")";
    if (x87.Tag != 0xFFFF || (x87.Status & X87ErrorSummary)) ClearX87();
    if (failure.empty()) return true;
    // A wrong answer or an access violation alone: which of the usual
    // mistakes makes it, if any.
    if ((failure.rfind("returned ", 0) == 0 || failure.rfind("Access violation", 0) == 0) &&
        failure.find(';') == std::string::npos)
      if (const std::string hint = DiagnoseRoutine(candidate_); !hint.empty()) failure += " -- " + hint;
    result_.Passed = false;
    result_.FailedProbe = probe;
    result_.Failure = DescribeStrictProbe(probe) + ": " + failure;
    return false;
  }

  CharPosFunction candidate_;
  ProbeArena arena_;
  ProbeRandom random_;
  StrictCheckResult result_;
  std::vector<uint8_t> fillers_[256];
  std::vector<char> input_;
};

}  // namespace

std::string DescribeStrictProbe(const StrictProbe& probe) {
  const uint8_t chr = static_cast<uint8_t>(probe.Eax);
  std::string text = "character " + std::to_string(chr) + " (EAX " + Hex(probe.Eax, 8) + ")";
  if (probe.Placement == StrictPlacement::Null) return text + ", null string";
  text += ", length " + std::to_string(probe.Length) + ", start mod 16 = " + std::to_string(probe.StartMod16);
  if (probe.CharacterBehindZeroLength)
    text += ", length field 0 with the character at P + 0";
  else if (probe.Position)
    text += ", character at " + std::to_string(probe.Position);
  else
    text += ", character absent";
  switch (probe.Placement) {
    case StrictPlacement::GuardAfter:
      text += ", inaccessible page from P + Len + 7";
      break;
    case StrictPlacement::GuardBefore:
      text += ", inaccessible page before the length field";
      break;
    default: break;
  }
  return text;
}

StrictCheckResult StrictCheck(CharPosFunction candidate) { return StrictChecker(candidate).Run(); }
