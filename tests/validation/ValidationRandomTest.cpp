#include "validation/ValidationRandom.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/FormControls.h"
#include "tests/validation/Fixtures.h"
#include "validation/ValidationTests.h"

namespace {

// Read during static initialisation, before any test has drawn from it.
const uint32_t StateAtStartUp = ValidationRandomState();

TEST(ValidationRandom, StartsAtZeroAndGivesFixedFirstBytes) {
  EXPECT_EQ(StateAtStartUp, 0u);
  uint32_t state = 0;
  std::vector<int> first;
  for (int i = 0; i < 8; ++i) first.push_back(NextRandomByte(state));
  EXPECT_EQ(first, (std::vector<int>{0, 8, 219, 51, 69, 171, 81, 41}));
}

// r = new state x 255 div 2^32: the byte steps up where the state passes a
// multiple of 2^32 / 255 and is 254 at the largest state, so 255 never comes.
TEST(ValidationRandom, BytesAtTheEdgesOfTheirStateRanges) {
  struct Case {
    uint32_t before;
    uint32_t after;
    int byte;
  } cases[] = {
      {0x26B05733u, 0x00000000u, 0},   {0xC575CD00u, 0x01010101u, 0},   {0x9EC575CDu, 0x01010102u, 1},
      {0xA6B05733u, 0x80000000u, 127}, {0xAE9B3899u, 0xFEFEFEFEu, 253}, {0x87EAE166u, 0xFEFEFEFFu, 254},
      {0x4D60AE66u, 0xFFFFFFFFu, 254},
  };
  for (const Case& c : cases) {
    uint32_t state = c.before;
    EXPECT_EQ(NextRandomByte(state), c.byte) << std::hex << c.before;
    EXPECT_EQ(state, c.after) << std::hex << c.before;
  }
}

// The growing string is made of the generator's bytes, each new one in front,
// and a second validation continues the sequence instead of repeating it.
TEST(ValidationRandom, GrowingStringDrawsTheSequenceAndTheNextRunContinuesIt) {
  ValidationField errorField;
  for (int run = 0; run < 2; ++run) {
    uint32_t expectedState = ValidationRandomState();
    RecordedProbes.clear();
    EXPECT_TRUE(TestGrowingRandomString(RecordingFixture, errorField));
    ASSERT_EQ(RecordedProbes.size(), 10000u);
    std::string expected(1, '\0');
    for (size_t k = 0; k < RecordedProbes.size(); ++k) {
      expected.insert(expected.begin(), static_cast<char>(NextRandomByte(expectedState)));
      ASSERT_EQ(RecordedProbes[k].bytes, expected) << "run " << run << " step " << k + 1;
      ASSERT_EQ(RecordedProbes[k].chr, 's');
    }
    EXPECT_EQ(ValidationRandomState(), expectedState);
  }
}

}  // namespace
