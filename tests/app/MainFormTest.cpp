/*
 * Runs the main window's form without a display and checks what its handlers leave behind.
 * FormCreate reads the global CurrentCpu and CurrentTarget for the caption and the file names, and
 * sets CurrentCandidate, so the tests put those globals into a known state before they call it.
 * Buttons are then clicked in code and the report pane is compared line by line. Tests that go
 * through FormCreate pair it with FormDestroy, which gives up the line list again.
 */
#include "app/MainForm.h"

#include <gtest/gtest.h>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "sysinfo/SystemDescription.h"
#include "sysinfo/ProcessorIdentification.h"
#include "tests/report/TempFolder.h"
#include "tests/support/AddedCandidateRows.h"

namespace {

// The program identifies the processor before the window exists; so do the
// tests, so that the caption and the file names carry this machine's target.
class IdentifiedProcessor : public ::testing::Environment {
 public:
  void SetUp() override { InitializeProcessorIdentification(); }
};
// Initialising this pointer is what registers the environment, before any test runs. GoogleTest
// owns the object from then on and deletes it itself, so it must not be deleted here.
const auto* const identified = ::testing::AddGlobalTestEnvironment(new IdentifiedProcessor);

// FormCreate must leave exactly this text in StrEdit, the one edit besides CharEdit that does not
// end up empty.
const char* const SampleString = "123456a8123456781234567812345678123";

// Puts something into every field FormCreate has to reset, so that the test
// sees the reset rather than the fresh model.
void Dirty(TMainForm& form) {
  for (TEdit* edit : form.Edits()) edit->SetText("left over");
  form.ReportRichEdit.SetLines({"x\t0\t1", "y\t0\t2"});
  form.ReportRichEdit.SetTabStops({1, 2, 3});
  form.FunctionSelectRadioGroup.SetItemIndex(7);
  // The global is set as well as the radio group, so the form's selection and the candidate in use
  // both start away from row 0.
  CurrentCandidate = CandidateTable[7].Entry;
}

// Puts another processor in place of this one for one test.
class OnProcessor {
 public:
  // The old globals are copied in the initialiser list, before the body overwrites them.
  // FormCreate reads the globals when it is called, so an OnProcessor has to exist before that
  // call and stay in scope while the form is used.
  OnProcessor(CpuVendor vendor, uint8_t family, uint8_t model, std::initializer_list<CpuFeature> features,
              CpuTarget target)
      : savedCpu_(CurrentCpu), savedTarget_(CurrentTarget) {
    // Starting from an empty CpuInfo matters because Include only adds: without the reset,
    // features of the real machine would stay in the set and show up in the caption.
    CurrentCpu = CpuInfo{};
    CurrentCpu.Vendor = vendor;
    CurrentCpu.Family = family;
    CurrentCpu.Model = model;
    for (CpuFeature f : features) CurrentCpu.Features.Include(f);
    CurrentTarget = target;
  }
  // Restoring in the destructor puts the real processor back even when a failed ASSERT leaves the
  // test early, so later tests are not affected.
  ~OnProcessor() {
    CurrentCpu = savedCpu_;
    CurrentTarget = savedTarget_;
  }

 private:
  CpuInfo savedCpu_;
  CpuTarget savedTarget_;
};

using F = CpuFeature;

TEST(FormCreate, CaptionNamesCompilerSettingsTargetAndFeatures) {
  {
    // Fpu is in the set, yet the expected caption does not list it; the names begin with MMX. The
    // inner block ends this override before the next processor is put in place.
    OnProcessor dothan(VendorIntel, 6, 13, {F::Fpu, F::Mmx, F::Sse, F::Sse2}, TargetDothan);
    TMainForm form;
    form.FormCreate();
    // The compiler word is this build's; its own test pins its form.
    EXPECT_EQ(form.Caption(), "Quillfen for Veltrix Version 5.2.0   (" + CompilerText() +
                                  " with R- Q- O+) (Dothan : Intel MMX SSE SSE2)");
    form.FormDestroy();
  }
  {
    OnProcessor athlon(VendorAmd, 15, 43, {F::Fpu, F::Mmx, F::Sse, F::Sse2, F::Sse3}, TargetAMD64X2);
    TMainForm form;
    form.FormCreate();
    EXPECT_EQ(form.Caption(), "Quillfen for Veltrix Version 5.2.0   (" + CompilerText() +
                                  " with R- Q- O+) (AMD_64X2 : AMD MMX SSE SSE2 SSE3)");
    form.FormDestroy();
  }
  // Both overrides are gone here, so this caption describes the machine running the tests. It
  // differs from machine to machine and is therefore recorded in the test report instead of being
  // compared.
  TMainForm form;
  form.FormCreate();
  RecordProperty("Caption", form.Caption());
  form.FormDestroy();
}

TEST(FormCreate, EmptiesPaneAndEditsExceptTheSampleFields) {
  TMainForm form;
  Dirty(form);
  // Dirty left row 7 chosen. The group goes back to row 0 first, so this test is about the pane
  // and the edits; the selection has a test of its own.
  form.FunctionSelectRadioGroup.SetItemIndex(0);
  form.FormCreate();
  EXPECT_EQ(form.ReportRichEdit.Count(), 0);
  // Dirty set three tab stops, so finding exactly two shows that the list is replaced and not
  // added to.
  EXPECT_EQ(form.ReportRichEdit.TabStops(), (std::vector<int>{110, 160}));
  for (TEdit* edit : form.Edits()) {
    if (edit == &form.StrEdit)
      EXPECT_EQ(edit->Text(), SampleString);
    else if (edit == &form.CharEdit)
      EXPECT_EQ(edit->Text(), "a");
    else
      EXPECT_EQ(edit->Text(), "") << edit->Name;
  }
  form.FormDestroy();
}

TEST(FormCreate, SelectsTheFirstCandidate) {
  TMainForm form;
  // Only the global is moved to row 5, not the radio group. FormCreate has to bring the two into
  // line on row 0.
  CurrentCandidate = CandidateTable[5].Entry;
  form.FormCreate();
  EXPECT_EQ(form.FunctionSelectRadioGroup.ItemIndex(), 0);
  EXPECT_EQ(form.FunctionSelectRadioGroup.SelectedItem(), CandidateTable[0].Name);
  EXPECT_EQ(CurrentCandidate, CandidateTable[0].Entry);
  form.FormDestroy();
}

// A target named after a processor is enough for the file name, as with Dothan. The blended target
// gets vendor, family and model appended, so family 25 and model 1 on AMD end the name in
// _AMD_F25_M1.
TEST(FormCreate, FixesFileNamesOfVersionAndTarget) {
  struct Case {
    CpuVendor vendor;
    uint8_t family, model;
    CpuTarget target;
    const char* validation;
    const char* benchmark;
    const char* results;
  } cases[] = {
      {VendorIntel, 6, 13, TargetDothan, "CharPos_5.2.0_Validation_Dothan.txt", "CharPos_5.2.0_Benchmark_Dothan.txt",
       "CharPos_5.2.0_Results_Dothan.txt"},
      {VendorAmd, 25, 1, TargetBlendedSSE2, "CharPos_5.2.0_Validation_Blended_SSE2_AMD_F25_M1.txt",
       "CharPos_5.2.0_Benchmark_Blended_SSE2_AMD_F25_M1.txt", "CharPos_5.2.0_Results_Blended_SSE2_AMD_F25_M1.txt"},
  };
  for (const Case& c : cases) {
    OnProcessor processor(c.vendor, c.family, c.model, {F::Sse2}, c.target);
    TMainForm form;
    form.FormCreate();
    EXPECT_EQ(form.ValidationFileName, c.validation);
    EXPECT_EQ(form.BenchmarkFileName, c.benchmark);
    EXPECT_EQ(form.ResultsFileName, c.results);
    form.FormDestroy();
  }
}

TEST(FormCreate, CreatesTheLineListAndTheStrings) {
  TMainForm form;
  form.FormCreate();
  ASSERT_NE(form.ReportFileLines, nullptr);
  EXPECT_TRUE(form.ReportFileLines->empty());
  EXPECT_EQ(BenchmarkStrings.size(), static_cast<size_t>(BenchmarkStringCount));
  form.FormDestroy();
  // FormDestroy must clear the pointer as well as release the list, so that a destroyed form can
  // be told from a live one.
  EXPECT_EQ(form.ReportFileLines, nullptr);
}

TEST(FormCreate, PostsTheBatchMessageOnlyWhenThereAreArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int posts;
  } cases[] = {{{}, 0}, {{"-V"}, 1}, {{"not a switch"}, 1}, {{"/c", "/b"}, 1}};
  for (const Case& c : cases) {
    TMainForm form;
    form.CommandLineArguments = c.arguments;
    std::vector<unsigned> posted;
    form.OnPostMessage = [&](unsigned message) { posted.push_back(message); };
    form.FormCreate();
    // The round brackets build c.posts copies of 1025, so 0 gives an empty list. One comparison
    // thus checks both how often a message was posted and which one; two arguments still give a
    // single message.
    EXPECT_EQ(posted, std::vector<unsigned>(c.posts, 1025u)) << ::testing::PrintToString(c.arguments);
    form.FormDestroy();
  }
  // Without a loop to post to, arguments are simply not acted on.
  TMainForm form;
  form.CommandLineArguments = {"-V"};
  EXPECT_NO_THROW(form.FormCreate());
  form.FormDestroy();
}

TEST(ReportButtons, ClearEmptiesAndCleanRemovesRepeatedNames) {
  TMainForm form;
  form.FormCreate();
  // Name "a" comes three times, with other columns differing. Only the text before the first tab
  // counts as the name, the first row of each name stays, and the order is kept: five lines become
  // three.
  form.ReportRichEdit.SetLines({"a\t0\t1", "b\t0\t2", "a\t0\t3", "a\t4\t4", "c\t0\t5"});
  form.CleanButton.Click();
  EXPECT_EQ(form.ReportRichEdit.Lines(), (std::vector<std::string>{"a\t0\t1", "b\t0\t2", "c\t0\t5"}));
  // A second click finds nothing repeated and must change nothing.
  form.CleanButton.Click();
  EXPECT_EQ(form.ReportRichEdit.Lines(), (std::vector<std::string>{"a\t0\t1", "b\t0\t2", "c\t0\t5"}));
  form.ClearButton.Click();
  EXPECT_EQ(form.ReportRichEdit.Count(), 0);
  form.ClearButton.Click();
  EXPECT_EQ(form.ReportRichEdit.Count(), 0);
  form.FormDestroy();
}

class SaveAndPrint : public TempFolderTest {};

TEST_F(SaveAndPrint, SaveWritesThePaneAndPrintHandsOverItsText) {
  TMainForm form;
  form.FormCreate();
  form.ReportRichEdit.SetLines({"a\t0\t120", "b\tPassed"});
  form.SaveReportTo(form.ResultsFileName);
  // Every line ends in CR LF, the last one too, and the printed text below has the same form.
  EXPECT_EQ(ReadBytes(form.ResultsFileName), "a\t0\t120\r\nb\tPassed\r\n");
  // The job title is checked where the print job gets it, in the view's test.
  EXPECT_EQ(form.PrintText(), "a\t0\t120\r\nb\tPassed\r\n");
  form.FormDestroy();
}

// A user's own candidates: rows after the eighty, run like the built-in ones.
class OwnCandidates : public TempFolderTest {};

TEST_F(OwnCandidates, ValidateAllListsThemAfterTheEighty) {
  const std::string examples = std::string(OWNCANDIDATES_DIR) + "/examples/";
  // The rows have to be added before FormCreate, which fills the radio group from the table: 80
  // built-in rows and one from each library make 82.
  AddedCandidateRows added({examples + "libexample_c.so", examples + "libexample_asm.so"});
  TMainForm form;
  form.FormCreate();
  ASSERT_EQ(form.FunctionSelectRadioGroup.Items().size(), 82u);
  for (int row = 0; row < CandidateCount; ++row)
    EXPECT_EQ(form.FunctionSelectRadioGroup.Items()[row], CandidateTable[row].Name) << row;

  form.ValidateAllButton.Click();
  ASSERT_EQ(form.ReportRichEdit.Count(), 82);
  for (int row = 0; row < 82; ++row) {
    const std::string name = CandidateRowAt(row).Name;
    const std::string address = AddressText(CandidateRowAt(row).Entry);
    // The middle column is the last character of the entry's address text, so it depends on where
    // the code was loaded and is worked out here for each row.
    EXPECT_EQ(form.ReportRichEdit[row], name + "\t" + address.back() + "\tPassed") << row;
  }
  // The lengths take in the tab: 19 characters of name and the tab make 20, and 21 and the tab
  // make 22 on the next line. This rules out a longer name with the same beginning.
  EXPECT_EQ(form.ReportRichEdit[80].substr(0, 20), "CharPos_Example_C_1\t");
  EXPECT_EQ(form.ReportRichEdit[81].substr(0, 22), "CharPos_Example_Asm_1\t");
  // The block in the report file holds them too: two header lines, 82, an empty line.
  const std::string block = ReadBytes(form.ValidationFileName);
  EXPECT_NE(block.find("\r\nCharPos_Example_Asm_1\t"), std::string::npos);
  size_t lines = 0;
  // The comparison adds 1 for each line feed, so an unfinished last line would not be counted.
  for (char c : block) lines += c == '\n';
  EXPECT_EQ(lines, 2u + 82u + 1u);

  // Selecting one of them and validating it alone works as for the eighty.
  form.ReportRichEdit.Clear();
  // Choosing a row in the group also moves CurrentCandidate, which is what ValidateButton then
  // works on.
  form.FunctionSelectRadioGroup.SetItemIndex(81);
  EXPECT_EQ(CurrentCandidate, CandidateRowAt(81).Entry);
  form.ValidateButton.Click();
  ASSERT_EQ(form.ReportRichEdit.Count(), 1);
  // Validating a single candidate writes no address column, unlike Validate All.
  EXPECT_EQ(form.ReportRichEdit[0], "CharPos_Example_Asm_1\tPassed");
  form.FormDestroy();
}

}  // namespace
