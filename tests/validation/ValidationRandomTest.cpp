#include "validation/ValidationRandom.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/CandidateRegistry.h"
#include "app/FormControls.h"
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

TEST(ValidationRandom, BytesStayBelow255) {
  // r = state * 255 div 2^32 can never reach 255, even at the largest state.
  uint32_t state = 0x4D60AE66u;  // the state before 0xFFFFFFFF
  EXPECT_EQ(NextRandomByte(state), 254);
  EXPECT_EQ(state, 0xFFFFFFFFu);
  uint32_t sweep = 12345;
  for (int i = 0; i < 100000; ++i) EXPECT_LT(NextRandomByte(sweep), 255);
}

// The growing string is made of the generator's bytes, each new one in front,
// and a second validation continues the sequence instead of repeating it.
TEST(ValidationRandom, GrowingStringDrawsTheSequenceAndTheNextRunContinuesIt) {
  const CharPosFunction saved = CurrentCandidate;
  TEdit errorField{"ErrorEdit", {}};
  for (int run = 0; run < 2; ++run) {
    uint32_t expectedState = ValidationRandomState();
    RecordedProbes.clear();
    CurrentCandidate = RecordingFixture;
    EXPECT_TRUE(TestGrowingRandomString(errorField));
    ASSERT_EQ(RecordedProbes.size(), 10000u);
    std::string expected(1, '\0');
    for (size_t k = 0; k < RecordedProbes.size(); ++k) {
      expected.insert(expected.begin(), static_cast<char>(NextRandomByte(expectedState)));
      ASSERT_EQ(RecordedProbes[k].bytes, expected) << "run " << run << " step " << k + 1;
      ASSERT_EQ(RecordedProbes[k].chr, 's');
    }
    EXPECT_EQ(ValidationRandomState(), expectedState);
  }
  CurrentCandidate = saved;
}

}  // namespace
