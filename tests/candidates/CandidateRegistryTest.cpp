/*
 * Checks the candidate table, selection by index, the rows added from shared objects, and the
 * kinds in the group catalogue. The table keeps the four copies of a group in consecutive rows, so
 * an index divided by 4 gives the group and the remainder gives the copy. Rows from files follow
 * the built-in ones and last as long as their AddedCandidateRows object. SelectCandidate writes
 * the global CurrentCandidate, which the tests read back to see what a valid or refused index did.
 */
#include "candidates/CandidateRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Failure.h"
#include "tests/support/AddedCandidateRows.h"
#include "tests/support/CandidateGroups.h"
#include "tests/support/CandidateHarness.h"

namespace {

TEST(CandidateTable, NamesOrderLettersAndEntryOffsets) {
  // A set drops repeats, so two rows sharing one entry would leave it with fewer than 80 members.
  std::set<CharPosFunction> entries;
  // Group order and entry offsets modulo 16 of copies a..d are part of the
  // product: reports show the last digit of every entry address.
  for (int g = 0; g < CandidateGroupCount; ++g) {
    const CandidateGroup& group = CandidateGroups[g];
    for (int k = 0; k < 4; ++k) {
      // Group 7, copy 0 is row 28, and group 19, copy 3 is row 79, the last one.
      const CandidateEntry& row = CandidateTable[4 * g + k];
      const char letter = static_cast<char>('a' + k);
      EXPECT_EQ(std::string(row.Name), CopyName(group, k)) << 4 * g + k;
      EXPECT_EQ(row.CopyLetter, letter);
      EXPECT_EQ(row.Entry, group.Copies[k]) << row.Name;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(row.Entry) % 16, static_cast<uintptr_t>(group.EntryOffsets[k]))
          << row.Name;
      entries.insert(row.Entry);
    }
  }
  EXPECT_EQ(entries.size(), 80u) << "every copy has its own entry point";
}

TEST(CandidateTable, SelectionFollowsTheIndexAndRefusesOthers) {
  SelectCandidate(28);
  EXPECT_EQ(CurrentCandidate, CandidateTable[28].Entry);
  EXPECT_STREQ(CandidateTable[28].Name, "CharPos_WQB_SSE2_1_a");
  SelectCandidate(79);
  EXPECT_STREQ(CandidateTable[79].Name, "CharPos_VXN_Hll_9_d");
  // -1 and 80 lie just outside the rows 0 to 79. Row 79 is selected at this point, so a refusal
  // that fell back to row 0 would show up as a change.
  for (int bad : {-1, 80, 1000}) {
    try {
      SelectCandidate(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EFailure& e) {
      EXPECT_STREQ(e.what(), "Invalid function");
    }
    EXPECT_EQ(CurrentCandidate, CandidateTable[79].Entry) << "unchanged after " << bad;
  }
  // The selection is global and outlives the test, so it is put back to the first row.
  SelectCandidate(0);
}

TEST(AddressText, EightUpperCaseDigits) {
  // The pointers are only formatted, never called. The second value, 0xF, shows the padding with
  // zeros to eight digits.
  EXPECT_EQ(AddressText(reinterpret_cast<CharPosFunction>(uintptr_t{0x0804A1BC})), "0804A1BC");
  EXPECT_EQ(AddressText(reinterpret_cast<CharPosFunction>(uintptr_t{0xF})), "0000000F");
}

// Every copy of every group, through the table: same answers as the reference,
// reads inside the allowed bytes, registers and x87 state as the contract says.
class EveryCandidate : public ::testing::TestWithParam<int> {};

TEST_P(EveryCandidate, KeepsTheContract) {
  const CandidateEntry& row = CandidateTable[GetParam()];
  ExpectAgreesWithReference(row.Entry, row.Name, row.CopyLetter == 'a' ? 300 : 80);
  // The read allowance belongs to the group, not the copy: parameter 30 is copy c of group 7,
  // since 30 / 4 is 7 and the remainder is 2.
  ExpectReadsStayInside(row.Entry, row.Name, CandidateGroups[GetParam() / 4].ReadAllowance);
  ExpectKeepsRegisterContract(row.Entry, row.Name);
}

INSTANTIATE_TEST_SUITE_P(AllEighty, EveryCandidate, ::testing::Range(0, 80),
                         [](const ::testing::TestParamInfo<int>& info) { return CandidateTable[info.param].Name; });

}  // namespace

namespace {

const std::string Objects = OWNCANDIDATES_DIR;

TEST(AddedRows, FollowTheEightyInFileOrderThenNameOrder) {
  const std::string several = Objects + "/libseveral.so";
  const std::string example = Objects + "/examples/libexample_c.so";
  // The example's path and its candidate's name would both sort before the end of the first file's
  // rows, so an order by path or by name across files would fail here. Three rows from the first
  // file take 80 to 82 and the example takes 83, which makes 84.
  AddedCandidateRows added({several, example});
  ASSERT_EQ(CandidateRowCount(), 84);
  for (int row = 0; row < CandidateCount; ++row) {
    EXPECT_EQ(CandidateRowAt(row).Name, CandidateTable[row].Name) << row;
    EXPECT_EQ(CandidateRowAt(row).Entry, CandidateTable[row].Entry) << row;
  }
  struct Expected {
    int Row;
    const char* Name;
    std::string Source;
  };
  for (const Expected& e : {Expected{80, "CharPos_Alpha", several}, Expected{81, "CharPos_Beta", several},
                            Expected{82, "CharPos_Zeta", several}, Expected{83, "CharPos_Example_C_1", example}}) {
    EXPECT_EQ(CandidateRowAt(e.Row).Name, e.Name);
    EXPECT_EQ(CandidateRowAt(e.Row).Source, e.Source) << e.Name;
    SelectCandidate(e.Row);
    EXPECT_EQ(CurrentCandidate, CandidateRowAt(e.Row).Entry) << e.Name;
  }
  // The built-in rows name their group.
  EXPECT_EQ(CandidateRowAt(0).Source, "CharPos_QZV_Hll_1");
  EXPECT_EQ(CandidateRowAt(79).Source, "CharPos_VXN_Hll_9");
}

TEST(AddedRows, SelectionRefusesIndicesPastTheLastRow) {
  // This file brings one candidate, so 80 becomes a valid index and 81 is the first one past the
  // end.
  AddedCandidateRows added({Objects + "/examples/libexample_asm.so"});
  SelectCandidate(80);
  const CharPosFunction selected = CurrentCandidate;
  for (int bad : {-1, 81, 200}) {
    try {
      SelectCandidate(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EFailure& e) {
      EXPECT_STREQ(e.what(), "Invalid function");
    }
    EXPECT_EQ(CurrentCandidate, selected) << "unchanged after " << bad;
    // Reading a row has the same bounds as selecting one.
    EXPECT_THROW(CandidateRowAt(bad), EFailure) << bad;
  }
}

TEST(AddedRows, RemovingThemLeavesTheEightyAndNoDanglingSelection) {
  {
    // The inner scope ends while the added row is still selected. Removing the row must move the
    // selection to row 0, or CurrentCandidate would keep the entry of a row that is gone.
    AddedCandidateRows added({Objects + "/examples/libexample_asm.so"});
    SelectCandidate(80);
  }
  EXPECT_EQ(CandidateRowCount(), CandidateCount);
  EXPECT_EQ(CurrentCandidate, CandidateTable[0].Entry);
  EXPECT_THROW(SelectCandidate(80), EFailure);
}

// Two rows of one name would read as a repeat in every report.
TEST(AddedRows, ANameThatIsAlreadyARowIsRefusedWithTheFileNamed) {
  const std::string file = Objects + "/libseveral.so";
  AddedCandidateRows added({file});
  // Loading the file a second time succeeds; the refusal comes from AddCandidateRows, which
  // compares names with the rows already there.
  const std::vector<LoadedCandidate> again = LoadCandidateFile(file);
  try {
    AddCandidateRows(again);
    ADD_FAILURE() << "the same file was taken twice";
  } catch (const EFailure& e) {
    EXPECT_EQ(std::string(e.what()), file + ": CharPos_Alpha is already a row of the list (from " + file + ")");
  }
  EXPECT_EQ(CandidateRowCount(), 83) << "nothing of the refused file is added";

  // A row made by hand: a real entry under a built-in name, with a file name that has to reappear
  // in the message. For a built-in row the message gives the group as its origin.
  const std::vector<LoadedCandidate> builtInName{{"CharPos_WQB_SSE2_1_a", again[0].Entry, "mine.so"}};
  try {
    AddCandidateRows(builtInName);
    ADD_FAILURE() << "a built-in name was taken";
  } catch (const EFailure& e) {
    EXPECT_STREQ(e.what(), "mine.so: CharPos_WQB_SSE2_1_a is already a row of the list (from CharPos_WQB_SSE2_1)");
  }
  EXPECT_EQ(CandidateRowCount(), 83);
}

}  // namespace

namespace {

// The kind written in the catalogue is the tag in the group's name, which is
// what the machine-code check goes by; a line with the wrong kind would put a
// group among the wrong tests.
TEST(CandidateCatalogue, EveryKindMatchesTheTagInItsName) {
  struct Tag {
    const char* Text;
    GroupKind Kind;
  };
  // The search is case-sensitive, hence two spellings for Portable. The underscore at both ends
  // keeps the tags apart: CharPos_WQB_SSE2_1 contains _SSE2_ but not _SSE_, so it counts once.
  const Tag tags[] = {{"_Hll_", GroupKind::Portable}, {"_HLL_", GroupKind::Portable},
                      {"_IA32_", GroupKind::IntegerX86}, {"_MMX_", GroupKind::Mmx},
                      {"_SSE_", GroupKind::Sse},         {"_SSE2_", GroupKind::Sse2}};
  for (const CandidateGroup& group : CandidateGroups) {
    // Without the count, a name with no tag would skip the kind check and pass.
    int found = 0;
    for (const Tag& tag : tags)
      if (std::string(group.Name).find(tag.Text) != std::string::npos) {
        ++found;
        EXPECT_EQ(group.Kind, tag.Kind) << group.Name;
      }
    EXPECT_EQ(found, 1) << group.Name << " carries no kind tag, or more than one";
  }
}

}  // namespace
