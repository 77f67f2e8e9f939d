// The window's side of the records: what a validation's field record does
// to the error field, and the row loop's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RowLoop.h"
#include "app/ValidationCommands.h"
#include "candidates/CandidateRegistry.h"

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

// Each row is current before its steps run, the steps come in their order,
// and each record reaches the done step of its own row.
TEST_F(RowLoopTest, EachRowIsMadeCurrentThenStartedWorkedAndDone) {
  SelectCandidate(0);
  std::vector<std::string> steps;
  ForEachRow(
      {3, 1, 7},
      [&](int index, int row) {
        steps.push_back("start " + std::to_string(index) + " " + std::to_string(row) + " current " +
                        std::to_string(CurrentCandidateRow()));
      },
      [&] {
        EXPECT_EQ(CurrentCandidate, CandidateTable[CurrentCandidateRow()].Entry);
        return CurrentCandidateRow() * 10;
      },
      [&](int index, int row, int record) {
        steps.push_back("done " + std::to_string(index) + " " + std::to_string(row) + " " + std::to_string(record));
      });
  EXPECT_EQ(steps, (std::vector<std::string>{"start 0 3 current 3", "done 0 3 30", "start 1 1 current 1", "done 1 1 10",
                                             "start 2 7 current 7", "done 2 7 70"}));
}

// An index outside the table is refused as the list refuses it, before any
// step of that row runs.
TEST_F(RowLoopTest, ARowOutsideTheTableEndsTheLoopThere) {
  SelectCandidate(0);
  int worked = 0;
  EXPECT_THROW(ForEachRow({1, CandidateRowCount()}, [&] { return ++worked; }, [](int, int, int) {}), EFailure);
  EXPECT_EQ(worked, 1);
  EXPECT_EQ(CurrentCandidateRow(), 1);
}

}  // namespace
