#pragma once
// Shared checks for candidates: exhaustive comparison sweeps against the
// reference scan, strings that end right before an inaccessible page, and a
// call through a thunk that shows what the candidate did to the registers.
#include <cstdint>
#include <string>
#include <vector>

#include "candidates/CharPosFunction.h"
#include "candidates/ReferenceCharPos.h"
#include "platform/GuardedPages.h"

struct RegisterSnapshot {
  uint32_t ebx, esi, edi, ebp;
  int32_t espDelta;
  uint32_t eflags;
  uint32_t x87Tag;
  uint32_t x87Status;
};

extern "C" int32_t CallWithKnownRegisters(CharPosFunction f, uint32_t eax, const char* edx,
                                          RegisterSnapshot* out);

// Empty string if the call kept its contract, else a description of what broke.
std::string RegisterContractViolation(const RegisterSnapshot& s);

// Lays out counted strings in a buffer at any address modulo 16, with chosen
// bytes after the terminating zero.
class StringLab {
 public:
  StringLab();
  ~StringLab();
  // Builds the string at the given offset modulo 16; bytes after the
  // terminator (six of them) are set to `slack`. Returns P.
  const char* Place(const std::vector<uint8_t>& chars, int alignment, uint8_t slack);

 private:
  uint8_t* buffer_;
};

// Two mappings between inaccessible pages: in one the byte `pastEnd` bytes
// after End (End = P + Len) is the last readable byte, in the other the length
// field starts the readable pages (nothing before it can be read).
class GuardedStrings {
 public:
  GuardedStrings();
  const char* EndingAt(const std::vector<uint8_t>& chars, int pastEnd);
  const char* StartingAtLength(const std::vector<uint8_t>& chars);

 private:
  GuardedPages after_;
  GuardedPages before_;
};

// Compares `f` with the reference over lengths 0..maxLength, every P mod 16,
// matches at every position (all of them for short strings, a sample for long
// ones) and none, several characters with near-miss neighbours, garbage in
// bits 8-31 of EAX and in the slack bytes. Reports the first few mismatches
// through gtest with every input named.
void ExpectAgreesWithReference(CharPosFunction f, const std::string& name, int maxLength = 300);

// Calls `f` on strings of lengths 0..maxLength placed so that the byte
// `pastEnd` after End is the last readable one, and with nothing readable
// before the length field. A fault ends the test binary, which is the point.
void ExpectReadsStayInside(CharPosFunction f, const std::string& name, int pastEnd, int maxLength = 300);

// Calls `f` through the register thunk on a spread of inputs and reports any
// change to EBX, ESI, EDI, EBP, ESP, DF or a non-empty x87 stack.
void ExpectKeepsRegisterContract(CharPosFunction f, const std::string& name);

struct CandidateGroup;

// The three checks above on every copy of a group, each named by its copy
// ("<group>_<letter>"), and every copy's entry address modulo 16 against the
// group's entry offsets.
void ExpectEveryCopyAgreesWithReference(const CandidateGroup& group);
void ExpectEveryCopyReadsStayInside(const CandidateGroup& group);
void ExpectEveryCopyKeepsRegisterContract(const CandidateGroup& group);
void ExpectCopiesAtTheirEntryOffsets(const CandidateGroup& group);

// Every copy of a group, inside a guard, on a string of `length` characters of
// which only the first `readable` lie before an inaccessible page: each call
// must come back as an access violation that unwound through the copy's
// frame, whatever it had pushed at that point.
void ExpectEveryCopyFaultsAtThePageEnd(const CandidateGroup& group, int32_t length, int readable);
