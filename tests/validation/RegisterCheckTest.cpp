#include "validation/RegisterCheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include "candidates/QzvGroups.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "tests/support/BrokenCandidates.h"
#include "tests/validation/Fixtures.h"

namespace {

// x87 arithmetic under the tool's control word: with a stack left full this
// raises; on a clean unit it gives 6.
double MultiplyOnX87() {
  X87ControlWordScope toolWord(ToolControlWord);
  return RunGuarded([] {
    volatile long double two = 2.0L, three = 3.0L;
    long double product = two * three;
    return static_cast<double>(product);
  });
}

class RegisterCheck : public ::testing::Test {
 protected:
  void TearDown() override { SetX87ControlWord(DefaultControlWord); }
  ValidationField errorField;
};

TEST(RegisterCheckText, IsTheConstantWithoutTheSoughtByte) {
  const char* text = RegisterCheckText();
  int32_t length, refCount;
  std::memcpy(&length, text - 4, 4);
  std::memcpy(&refCount, text - 8, 4);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Welcome my dear - to the register check");
  EXPECT_EQ(length, 39);
  EXPECT_EQ(refCount, -1);
  EXPECT_EQ(text[39], '\0');
  EXPECT_EQ(std::memchr(text, RegisterCheckChar, 39), nullptr);
}

// The four outcomes, and candidates that look suspicious but keep the contract.
TEST_F(RegisterCheck, ReportsEachOutcomeAndLeavesTheX87UnitUsable) {
  struct Case {
    const char* what;
    CharPosFunction candidate;
    const char* text;
    bool passed;
  } cases[] = {
      {"plain C++", CorrectFixture, "Passed register test", true},
      {"plain index loop", CharPos_QZV_Hll_1_a, "Passed register test", true},
      {"saves and restores", Careful_RestoresEbxEdiEsi, "Passed register test", true},
      {"MMX with EMMS", Careful_MmxWithEmms, "Passed register test", true},
      {"XMM only", Careful_XmmOnly, "Passed register test", true},
      {"six x87 values left", Broken_LeavesSixX87Values, "Passed register test", true},
      {"changes ESI", Broken_IncrementsEsi, "EBX, EDI or ESI register not preserved", false},
      {"changes EBX", Broken_IncrementsEbx, "EBX, EDI or ESI register not preserved", false},
      {"MMX without EMMS", Broken_LeavesMmxState, "EMMS is missing", false},
      {"seven x87 values left", Broken_LeavesSevenX87Values, "EMMS is missing", false},
      {"changes EDI and leaves MMX", Broken_ChangesEdiLeavesMmx, "EMMS is missing", false},
  };
  // Under the tool's own control word and under the library default: the
  // check brings its own and puts the previous one back.
  for (uint16_t word : {ToolControlWord, DefaultControlWord}) {
    for (const Case& c : cases) {
      SetX87ControlWord(word);
      errorField.SetMark(FieldMark::Checked);
      errorField.SetText("");
      EXPECT_EQ(TestRegistersAndMmxState(c.candidate, errorField), c.passed) << c.what;
      EXPECT_EQ(errorField.Text(), c.text) << c.what;
      EXPECT_EQ(errorField.Mark(), FieldMark::Checked) << c.what;
      EXPECT_EQ(ReadX87State().Tag, 0xFFFF) << c.what << ": x87 stack not empty afterwards";
      EXPECT_TRUE(SameControlWord(GetX87ControlWord(), word)) << c.what << std::hex << GetX87ControlWord();
      EXPECT_EQ(MultiplyOnX87(), 6.0) << c.what;
    }
  }
}

TEST_F(RegisterCheck, TheSequenceFaultsOnlyWithSevenOrMoreRegistersInUse) {
  SetX87ControlWord(ToolControlWord);
  for (int inUse = 0; inUse <= 8; ++inUse) {
    bool faulted = false;
    try {
      RunGuarded([inUse] {
        for (int i = 0; i < inUse; ++i) asm volatile("fldz");
        RunX87Sequence();
        for (int i = 0; i < inUse; ++i) asm volatile("fstp %st(0)");
      });
    } catch (const EProcessorFault& fault) {
      faulted = true;
      EXPECT_STREQ(fault.what(), "Invalid floating point operation");
    }
    EXPECT_EQ(faulted, inUse >= 7) << inUse << " registers in use";
    EXPECT_EQ(ReadX87State().Tag, 0xFFFF) << inUse;
  }
}

// A fault inside the candidate call is not this test's business: it leaves
// the test, and the guard around it has reset the unit.
TEST_F(RegisterCheck, AFaultInsideTheCandidateLeavesTheTest) {
  SetX87ControlWord(ToolControlWord);
  for (CharPosFunction candidate : {Broken_ReadsNull, Broken_IllegalInstruction}) {
    errorField.SetText("before");
    EXPECT_THROW(RunGuarded([&] { return TestRegistersAndMmxState(candidate, errorField); }), EProcessorFault);
    EXPECT_EQ(errorField.Text(), "before");
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
  }
}

// Every break of the contract that a correct result cannot show fails the
// check with a text that names it; the three registers of the check itself
// keep their message, also together with another break.
TEST_F(RegisterCheck, NamesEveryBrokenRegisterAndTheDirectionFlag) {
  SetX87ControlWord(ToolControlWord);
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    if (!broken.Returns) continue;
    errorField.SetText("");
    EXPECT_FALSE(TestRegistersAndMmxState(broken.Entry, errorField)) << broken.Name;
    EXPECT_EQ(errorField.Text(), broken.ValidateMessage) << broken.Name;
  }
  EXPECT_STREQ(RegisterBreakText(BreakEbp | BreakEsi), "EBX, EDI or ESI register not preserved");
  EXPECT_STREQ(RegisterBreakText(BreakEsp | BreakDirectionFlag), "ESP register not preserved");
  EXPECT_STREQ(RegisterBreakText(0), "Passed register test");
}

// Breaks noted by earlier calls (Tests 1-7 call through the same thunk) do
// not count against the check's own call.
TEST_F(RegisterCheck, OnlyItsOwnCallCounts) {
  CallCandidate(Broken_ClearsEsi, 'W', RegisterCheckText());
  EXPECT_TRUE(TestRegistersAndMmxState(CorrectFixture, errorField));
  EXPECT_EQ(errorField.Text(), "Passed register test");
}

}  // namespace
