// The window's side of the records: what a validation's field record does
// to the error field, the row loop's order, and where a row runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "app/ValidationCommands.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "runner/RunnerRows.h"
#include "tests/support/BrokenCandidates.h"

namespace {

TEST(ValidationFieldOnTheWindow, EachMarkHasTheColourTheFieldAlwaysHad) {
  const std::pair<FieldMark, TColor> marks[] = {
      {FieldMark::Cleared, clSkyBlue}, {FieldMark::Checked, clGreen}, {FieldMark::Wrong, clRed}};
  for (const auto& [mark, colour] : marks) EXPECT_EQ(FieldMarkColor(mark), colour) << static_cast<int>(mark);
}

// What the validation did not set stays as the field had it (Validate All
// goes on from the row before); an empty text that was set replaces.
TEST(ValidationFieldOnTheWindow, OnlyWhatWasSetChangesTheField) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: not set
    FieldMark mark;
    std::string shownText;
    TColor shownColour;
  } cases[] = {
      {"nothing set", nullptr, FieldMark::Unchanged, "row before", clRed},
      {"mark only", nullptr, FieldMark::Checked, "row before", clGreen},
      {"text only", "EBX, EDI or ESI register not preserved", FieldMark::Unchanged,
       "EBX, EDI or ESI register not preserved", clRed},
      {"empty text set", "", FieldMark::Cleared, "", clSkyBlue},
      {"both", "0 <> 1", FieldMark::Wrong, "0 <> 1", clRed},
  };
  for (const Case& c : cases) {
    TEdit errorField("ErrorEdit", {});
    errorField.SetColor(clRed);
    errorField.SetText("row before");
    ValidationField field;
    if (c.text) field.SetText(c.text);
    field.SetMark(c.mark);
    ShowValidationField(errorField, field);
    EXPECT_EQ(errorField.Text(), c.shownText) << c.what;
    EXPECT_EQ(errorField.Color(), c.shownColour) << c.what;
  }
}

class RowLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { SelectCandidate(0); }
};

// Each row is handed to its steps, which come in their order, and each
// record reaches the done step of its own row; the loop leaves the
// selection alone (the window's commands move it themselves).
TEST_F(RowLoopTest, EachRowIsHandedToItsStepsInOrder) {
  SelectCandidate(5);
  std::vector<std::string> steps;
  ForEachRow(
      {3, 1, 7},
      [&](int index, int row) { steps.push_back("start " + std::to_string(index) + " " + std::to_string(row)); },
      [&](int row) { return row * 10; },
      [&](int index, int row, int record) {
        steps.push_back("done " + std::to_string(index) + " " + std::to_string(row) + " " + std::to_string(record));
      });
  EXPECT_EQ(steps, (std::vector<std::string>{"start 0 3", "done 0 3 30", "start 1 1", "done 1 1 10", "start 2 7",
                                             "done 2 7 70"}));
  EXPECT_EQ(CurrentCandidateRow(), 5);
  EXPECT_EQ(CurrentCandidate, CandidateTable[5].Entry);
}

// An index outside the table is refused as the list refuses it, before any
// step of that row runs.
TEST_F(RowLoopTest, ARowOutsideTheTableEndsTheLoopThere) {
  int started = 0, worked = 0;
  EXPECT_THROW(ForEachRow({1, CandidateRowCount()}, [&](int, int) { ++started; }, [&](int) { return ++worked; },
                          [](int, int, int) {}),
               EFailure);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(worked, 1);
}

// The row decides where it runs, not the selection: a built-in row runs in
// this process whatever is selected, a runner row only in its runner, and
// each place refuses a row that does not run there rather than call an
// address of another process or look for a runner that is not there.
TEST_F(RowLoopTest, EachRowRunsWhereItsRoutineLives) {
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  SelectCandidate(0);
  // What the selection installed is a routine that faults on every call: a
  // row run from the selection instead of from its parameter would fail.
  CurrentCandidate = Broken_ReadsNull;
  const ValidatedRow validated = ValidateRowRecord(PlaceOf(RowAt(1)).Validation, RowAt(1));
  EXPECT_TRUE(validated.Passed) << validated.Failure;
  EXPECT_EQ(validated.Address, AddressText(CandidateTable[1].Entry));
  // The timed loop calls through the one pointer: timing a row puts the
  // row's routine there, whatever the selection had installed.
  BuildBenchmarkStrings();
  const TimedRow timed = TimeRowInSteps(PlaceOf(RowAt(1)).Timing, RowAt(1), {});
  EXPECT_TRUE(timed.Timed) << timed.Failure;
  EXPECT_EQ(timed.Last, 256);
  EXPECT_EQ(CurrentCandidate, CandidateTable[1].Entry);
  CurrentCandidate = CandidateTable[0].Entry;

  const RowUnderTest builtIn = RowAt(2);
  EXPECT_EQ(&PlaceOf(builtIn).Timing, &InProcessTiming());
  EXPECT_EQ(&PlaceOf(builtIn).Validation, &InProcessValidation());
  RowUnderTest inRunner = builtIn;
  inRunner.InRunner = true;
  EXPECT_EQ(&PlaceOf(inRunner).Timing, static_cast<const TimingPlace*>(&RunnerRowPlace()));
  EXPECT_EQ(&PlaceOf(inRunner).Validation, static_cast<const ValidationPlace*>(&RunnerRowPlace()));

  struct Case {
    const char* what;
    std::function<void()> run;
    std::string message;
  } cases[] = {
      {"validated here", [&] { ValidateRow(InProcessValidation(), inRunner); },
       "this row's routine runs in a runner process, and none can be started here"},
      {"checked here", [&] { CheckRow(InProcessValidation(), inRunner); },
       "this row's routine runs in a runner process, and none can be started here"},
      {"timed here", [&] { TimeRow(InProcessTiming(), inRunner, 1000000, nullptr); },
       "this row's routine runs in a runner process, and none can be started here"},
      {"a built-in row validated in a runner", [&] { ValidateRow(RunnerRowPlace(), builtIn); },
       std::string(CandidateTable[2].Name) + " has no runner process"},
      {"a built-in row timed in a runner", [&] { TimeRow(RunnerRowPlace(), builtIn, 1000000, nullptr); },
       std::string(CandidateTable[2].Name) + " has no runner process"},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const EFailure& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
  EXPECT_EQ(CurrentCandidate, CandidateTable[0].Entry) << "a refused row installed its address";
}

}  // namespace
