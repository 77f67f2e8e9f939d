// The counts of routines whose shape gives their count per call: a byte loop,
// a 16-byte block loop and an SSE4.2 loop, on every benchmark string with
// both characters, instructions and branches; and the eighty rows counted
// twice give the same counts.
#include <gtest/gtest.h>

#include <functional>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "counts/EmulatorCounts.h"

namespace {

const std::string ShapesFile = std::string(OWNCANDIDATES_DIR) + "/libcountshapes.so";

// What a string is made of: its length, where 'T' and 'X' stand (0: absent).
struct Layout {
  uint64_t Length, T, X;
};
Layout LayoutOf(int i) {
  const uint64_t suffix = static_cast<uint64_t>((i - 1) % 17);
  return {static_cast<uint64_t>(i) + suffix, static_cast<uint64_t>(i), suffix ? static_cast<uint64_t>(i) + 1 : 0};
}

struct Shape {
  const char* Name;
  std::function<uint64_t(uint64_t length, uint64_t position)> Instructions;
  std::function<uint64_t(uint64_t length, uint64_t position)> Branches;  // null: not checked
};

// Worked out from the routines in tests/owncandidates/CountShapes.S.
const Shape Shapes[] = {
    {"CharPos_Count_Bytes", [](uint64_t l, uint64_t p) { return p ? 6 * p + 6 : 6 * l + 10; },
     [](uint64_t l, uint64_t p) { return p ? 3 * p + 1 : 3 * l + 3; }},
    {"CharPos_Count_Blocks",
     [](uint64_t l, uint64_t p) -> uint64_t {
       const uint64_t blocks = l / 16;
       if (!p) return 10 * blocks + 6 * (l - 16 * blocks) + 18;
       const uint64_t k = (p - 1) / 16;
       if (16 * k + 16 <= l) return 10 * k + 21;
       return 10 * blocks + 6 * (p - 1 - 16 * blocks) + 20;
     },
     nullptr},
    {"CharPos_Count_Sse42", [](uint64_t l, uint64_t p) { return p ? 3 * ((p - 1) / 16) + 12 : 3 * (l / 16) + 11; },
     nullptr},
};

EmulatorSetup Emulator() {
  std::string reason;
  const std::optional<EmulatorSetup> setup = FindEmulator(reason);
  if (!setup) ADD_FAILURE() << reason;
  return setup.value_or(EmulatorSetup{});
}

TEST(CountShapes, EveryStringMatchesTheRoutinesShape) {
  std::vector<CountRequest> rows;
  for (const Shape& shape : Shapes) rows.push_back({shape.Name, "0"});
  const std::vector<RowCounts> counted = CountUnderEmulator(Emulator(), rows, {ShapesFile}, nullptr);
  ASSERT_EQ(counted.size(), std::size(Shapes));
  for (size_t k = 0; k < counted.size(); ++k) {
    const Shape& shape = Shapes[k];
    const RowCounts& c = counted[k];
    ASSERT_TRUE(c.Counted()) << shape.Name << ": " << c.Reason;
    ASSERT_EQ(c.Strings.size(), static_cast<size_t>(BenchmarkStringCount));
    for (int i = 1; i <= BenchmarkStringCount; ++i) {
      const Layout s = LayoutOf(i);
      const StringCounts& got = c.Strings[i - 1];
      EXPECT_EQ(got.T, shape.Instructions(s.Length, s.T)) << shape.Name << " string " << i << " 'T'";
      EXPECT_EQ(got.X, shape.Instructions(s.Length, s.X)) << shape.Name << " string " << i << " 'X'";
      if (shape.Branches) {
        EXPECT_EQ(got.BranchesT, shape.Branches(s.Length, s.T)) << shape.Name << " string " << i << " 'T'";
        EXPECT_EQ(got.BranchesX, shape.Branches(s.Length, s.X)) << shape.Name << " string " << i << " 'X'";
      }
    }
  }
}

TEST(CountShapes, TheEightyRowsCountTheSameTwice) {
  std::vector<CountRequest> rows;
  for (const CandidateEntry& entry : CandidateTable) rows.push_back({entry.Name, "0"});
  const EmulatorSetup setup = Emulator();
  const std::vector<RowCounts> first = CountUnderEmulator(setup, rows, {}, nullptr);
  const std::vector<RowCounts> second = CountUnderEmulator(setup, rows, {}, nullptr);
  ASSERT_EQ(first.size(), rows.size());
  ASSERT_EQ(second.size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    ASSERT_TRUE(first[k].Counted()) << rows[k].Name << ": " << first[k].Reason;
    ASSERT_TRUE(second[k].Counted()) << rows[k].Name << ": " << second[k].Reason;
    for (size_t i = 0; i < first[k].Strings.size(); ++i) {
      EXPECT_EQ(first[k].Strings[i].T, second[k].Strings[i].T) << rows[k].Name << " string " << i + 1;
      EXPECT_EQ(first[k].Strings[i].X, second[k].Strings[i].X) << rows[k].Name << " string " << i + 1;
    }
  }
}

// A name the counting program does not have, a routine that ends the
// counting program, one that forks it (its copy must neither count nor
// linger), and the rows after each still counted.
TEST(CountShapes, ARowThatCannotBeCountedSaysWhyAndTheNextIsCounted) {
  const std::vector<CountRequest> rows{{"CharPos_Nowhere", "0"},           {"CharPos_Count_Bytes", "0"},
                                       {"CharPos_Bad_ExitGroupZero", "0"}, {"CharPos_Correct", "0"},
                                       {"CharPos_Bad_Fork", "0"},          {"CharPos_Count_Sse42", "0"}};
  const std::vector<RowCounts> counted = CountUnderEmulator(
      Emulator(), rows, {ShapesFile, std::string(OWNCANDIDATES_DIR) + "/libmisbehaving.so"}, nullptr);
  ASSERT_EQ(counted.size(), rows.size());
  const std::string why[] = {"no such row", "", "ended the counting program", "", "different numbers", ""};
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(counted[k].Name, rows[k].Name);
    EXPECT_EQ(counted[k].Counted(), why[k].empty()) << rows[k].Name << ": " << counted[k].Reason;
    EXPECT_NE(counted[k].Reason.find(why[k]), std::string::npos) << rows[k].Name << ": " << counted[k].Reason;
  }
}

}  // namespace
