// The probes of the fourteen tests, in order, byte for byte: what a candidate
// is asked, and the memory it is shown, must not change when the harness
// around it is made faster.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "candidates/CandidateRegistry.h"
#include "tests/validation/SuiteField.h"
#include "controls/FormControls.h"
#include "validation/ValidationRandom.h"
#include "validation/ValidationSuite.h"
#include "validation/ValidationTests.h"

namespace {

uint64_t digest;
long probes;

void Mix(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 0x100000001B3ull;
}

// Digests everything a candidate can see of a probe: the whole of EAX, the
// pointer's offset modulo 16, the length and reference-count fields, the
// characters, the terminator and the six readable bytes after it (for a
// length of 0, the eight bytes that are there). Answers right, so that every
// test runs to its end.
CHARPOS_CC int32_t DigestingCandidate(uint32_t chr, const char* str) {
  ++probes;
  Mix(&chr, sizeof chr);
  const uint8_t isNull = str == nullptr;
  Mix(&isNull, 1);
  if (str) {
    const uint8_t offset = reinterpret_cast<uintptr_t>(str) % 16;
    Mix(&offset, 1);
    int32_t fields[2];
    std::memcpy(fields, str - 8, sizeof fields);
    Mix(fields, sizeof fields);
    Mix(str, static_cast<size_t>(fields[1] > 0 ? fields[1] : 1) + 7);
  }
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

TEST(ProbeStream, IsTheRecordedOneFromAFreshGenerator) {
  const CharPosFunction saved = CurrentCandidate;
  const uint32_t savedState = ValidationRandomState();
  SetValidationRandomState(0);
  digest = 0xCBF29CE484222325ull;
  probes = 0;
  CurrentCandidate = DigestingCandidate;
  ValidationField errorField;
  const bool passed = RunSuiteInto(errorField);
  CurrentCandidate = saved;
  SetValidationRandomState(savedState);

  EXPECT_TRUE(passed);
  EXPECT_EQ(probes, 6785991);
  EXPECT_EQ(digest, 0x70C4DC9FAE799267ull) << std::hex << digest;
}

}  // namespace
