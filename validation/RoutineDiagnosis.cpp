#include "validation/RoutineDiagnosis.h"

#include <csignal>
#include <cstdint>
#include <optional>
#include <vector>

#include "candidates/CountedString.h"
#include "candidates/ReferenceCharPos.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/GuardedPages.h"
#include "platform/X87.h"

namespace {

struct Case {
  std::string Text;
  uint8_t Character;
};

// The character stands once, at the start, the middle and the end, in short
// and longer strings. No byte of them has a low hexadecimal digit 0, so the
// low byte of a 16-byte aligned entry address (what ECX holds at the call)
// is never among them.
const std::vector<Case> Present = {
    {"Y", 'Y'}, {"XY", 'Y'}, {"abcdeYfg", 'Y'}, {"1234567Y", 'Y'}, {"qwertyuiYz", 'Y'},
    {std::string(38, 'a') + "Ya", 'Y'},
};
const std::vector<Case> Absent = {{"X", 'Y'}, {"12345678", 'Y'}};
// The character more than once: the first place is the answer.
const std::vector<Case> Repeated = {{"YxY", 'Y'}, {"aYbYcY", 'Y'}, {"YYYY", 'Y'}};
// Characters above 127.
const std::vector<Case> HighBytes = {{"a\xA3", 0xA3}, {"\xFF", 0xFF}, {"xx\x80z", 0x80}};

// Bits 8-31 of EAX that a caller may leave there.
constexpr uint32_t JunkAbove = 0xA5C3E100u;

class Diagnosis {
 public:
  explicit Diagnosis(CharPosFunction routine) : routine_(routine) {}

  std::string Run() {
    const std::string hint = Find();
    // The probes' breaks and state changes are no test's: put them aside, and
    // leave the x87 unit empty for what follows.
    TakeContractBreaks();
    TakeStateBreakText();
    if (ReadX87State().Tag != 0xFFFF) {
      const uint16_t word = GetX87ControlWord();
      asm volatile("fninit" : : : "memory");
      SetX87ControlWord(word);
    }
    return hint;
  }

 private:
  // The answer, or nothing when the call faulted (or never returned); then
  // nearNull_ says whether it was an access at an address near 0.
  // nearEax_ whether it was an access near the address EAX gave.
  std::optional<int32_t> Ask(uint32_t eax, const char* s) {
    nearNull_ = nearEax_ = false;
    try {
      return CallCandidate(routine_, eax, s);
    } catch (const EProcessorFault& fault) {
      if (fault.Signal() != SIGSEGV) return std::nullopt;
      const uint32_t address = CurrentRecoveryPoint.FaultAddress;
      nearNull_ = address < 0x10000 || address >= 0xFFFF0000u;
      nearEax_ = address - eax + 8 < 72;  // from EAX - 8 to EAX + 63
      return std::nullopt;
    }
  }

  // The answers on `cases`, with `above` in bits 8-31 of EAX; nothing when a
  // call faulted.
  std::optional<std::vector<int32_t>> Answers(const std::vector<Case>& cases, uint32_t above = 0) {
    std::vector<int32_t> answers;
    for (const Case& c : cases) {
      const CountedString s(c.Text);
      const std::optional<int32_t> r = Ask(above | c.Character, s.Data());
      if (!r) return std::nullopt;
      answers.push_back(*r);
    }
    return answers;
  }

  static std::vector<int32_t> Expected(const std::vector<Case>& cases) {
    std::vector<int32_t> expected;
    for (const Case& c : cases) {
      const CountedString s(c.Text);
      expected.push_back(ReferenceCharPos(c.Character, s.Data()));
    }
    return expected;
  }

  static bool AllAre(const std::vector<int32_t>& values, int32_t value) {
    for (int32_t v : values)
      if (v != value) return false;
    return true;
  }

  std::string Find() {
    const bool emptyFaults = !Ask('Y', nullptr) && nearNull_;
    const std::optional<std::vector<int32_t>> present = Answers(Present);
    if (!present && nearEax_)
      return "reads memory at the address EAX gave (the character): are the parameters swapped? The character "
             "comes in AL, the string in EDX";
    if (!present && nearNull_)
      return "reads through a null pointer even when EDX holds a string: is it regparm(2), character in AL, string "
             "in EDX? (a cdecl or stdcall routine takes both from the stack)";
    if (emptyFaults && present)
      return "faults on the empty string, which comes as a null pointer in EDX: test EDX for 0 before reading "
             "the length at [EDX - 4]";
    const std::optional<std::vector<int32_t>> absent = Answers(Absent);
    if (!present || !absent) return "";
    const std::vector<int32_t> expected = Expected(Present);

    if (AllAre(*present, 0)) return WhereTheCharacterComesFrom();

    // The position in the low half and something else in the high half.
    bool lowHalfRight = true, anyJunk = false;
    for (size_t i = 0; i < present->size(); ++i) {
      lowHalfRight = lowHalfRight && ((*present)[i] & 0xFFFF) == expected[i];
      anyJunk = anyJunk || (*present)[i] != expected[i];
    }
    if (lowHalfRight && anyJunk)
      return "the position is right in bits 0-15 of EAX, but bits 16-31 hold something else: return the whole "
             "32-bit number (clear EAX, or movzx, before setting the low part)";

    // The same distance from the right answer everywhere.
    const int32_t offset = (*present)[0] - expected[0];
    bool sameOffset = offset != 0;
    for (size_t i = 0; i < present->size(); ++i) sameOffset = sameOffset && (*present)[i] - expected[i] == offset;
    if (sameOffset && offset == -1)
      return AllAre(*absent, -1) ? "returns a 0-based index, and -1 when the character is absent: CharPos counts from 1 "
                                   "and returns 0 when absent"
                                 : "returns one less than the position (a 0-based index): CharPos counts from 1, the "
                                   "first character is position 1 and 0 means absent";
    if (sameOffset)
      return "returns the position " + std::string(offset > 0 ? "plus " : "minus ") +
             std::to_string(offset > 0 ? offset : -offset) + " on every string: CharPos counts from 1";

    if (*present != expected || !AllAre(*absent, 0)) return "";
    // From here the plain cases are right.
    if (const std::optional<std::vector<int32_t>> repeated = Answers(Repeated)) {
      bool last = true;
      for (size_t i = 0; i < Repeated.size(); ++i)
        last = last && (*repeated)[i] == static_cast<int32_t>(Repeated[i].Text.rfind(static_cast<char>('Y')) + 1);
      if (last) return "returns the last occurrence, not the first: stop at the first match";
    }
    {
      const CountedString inner(std::string("ab\0Yc", 5));
      if (Ask('Y', inner.Data()) == 0)
        return "stops at a zero byte inside the string: a zero byte is an ordinary character, the length field at "
               "[EDX - 4] says where the string ends";
    }
    {
      const CountedString digits("12345678");
      if (Ask(0, digits.Data()) == 9)
        return "finds the terminating zero byte behind the last character: look at the first Len characters only "
               "(Len at [EDX - 4])";
    }
    if (const std::optional<std::vector<int32_t>> high = Answers(HighBytes); high && *high != Expected(HighBytes))
      return "finds no character above 127 right: compare the bytes unsigned (uint8_t in C, movzx or an 8-bit "
             "compare in assembly), the sought one and the string's alike";
    {
      CountedString zero("z");
      zero.SetLengthField(0);
      if (const std::optional<int32_t> r = Ask('z', zero.Data()); r && *r != 0)
        return "reads the characters although the length field says 0: check the length first, a length of 0 means "
               "no characters";
    }
    if (const std::optional<std::vector<int32_t>> junk = Answers(Present, JunkAbove); junk && *junk != expected)
      return "finds the character only when bits 8-31 of EAX are zero: compare AL only, the rest of EAX is whatever "
             "the caller left there";
    return "";
  }

  // Every answer 0 where the character stands: does the routine look at EDX,
  // and does it take the character from ECX?
  std::string WhereTheCharacterComesFrom() {
    // EDX points into an inaccessible page (its length field too): a routine
    // that reads the string through EDX faults.
    const GuardedPages pages(GuardedPages::PageSize());
    const char* unreadable = reinterpret_cast<const char*>(pages.End() + 64);
    if (Ask('Y', unreadable))
      return "returns 0 even where the character stands and never reads the string through EDX: is it "
             "regparm(2), character in AL, string in EDX? (a cdecl or stdcall routine takes both from the stack)";
    // At the call ECX holds the entry address: a routine that takes its
    // character from ECX finds that address's low byte.
    const auto inEcx = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(routine_));
    const CountedString s(std::string(1, static_cast<char>(inEcx)) + "\x0B\x0B");
    const uint8_t sought = inEcx == 0x5A ? 0x5B : 0x5A;
    if (Ask(sought, s.Data()) == 1)
      return "takes the character from ECX, not from AL: a fastcall routine? The character comes in AL, the string "
             "in EDX: regparm(2)";
    return "returns 0 even where the character stands, though it reads the string through EDX: does it take the "
           "character from AL (the low byte of EAX)?";
  }

  CharPosFunction routine_;
  bool nearNull_ = false;
  bool nearEax_ = false;
};

}  // namespace

std::string DiagnoseRoutine(CharPosFunction routine) { return Diagnosis(routine).Run(); }
