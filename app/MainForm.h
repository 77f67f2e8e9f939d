#pragma once
// The main window's model: every control under its name, the report file
// names, and the handlers that drive the tool. Handlers are short and call
// the subsystem that does the work. No toolkit code here: the Qt view in
// app/qt/ mirrors this model, tests drive it headless.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BenchmarkCommands.h"
#include "app/ValidationCommands.h"
#include "controls/FormControls.h"

class TMainForm {
 public:
  TMainForm();
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // --- the window itself ---------------------------------------------------
  static constexpr int ClientWidth = 1049;
  static constexpr int ClientHeight = 675;
  static constexpr const char* DesignCaption = "Quillfen for Veltrix Version 5.2.0";
  // The private message the window posts itself when started with arguments.
  static constexpr unsigned BatchRunMessage = 1025;  // WM_USER + 1

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Immediate repaint without dispatching input (the view installs the hook).
  void Repaint() const;
  std::function<void()> OnRepaint;
  std::function<void()> OnCaptionChange;

  // --- controls, in the order of the window design -------------------------
  TPanel Panel1{"Panel1", {0, 0, 1049, 41}};
  TButton SaveReportSpeedButton{"SaveReportSpeedButton", {16, 8, 23, 22}, ""};
  TButton PrintSpeedButton{"PrintSpeedButton", {48, 8, 23, 22}, ""};
  TRadioGroup FunctionSelectRadioGroup{"FunctionSelectRadioGroup", {16, 64, 282, 609}, "Function", 2};
  TLabel Label2{"Label2", {304, 56, 0, 0}, "Function Name"};
  TLabel Label3{"Label3", {448, 56, 0, 0}, "Alignment"};
  TLabel Label4{"Label4", {528, 56, 0, 0}, "Benchmark"};
  TReportPane ReportRichEdit{"ReportRichEdit", {304, 72, 289, 521}};
  TButton ClearButton{"ClearButton", {304, 608, 73, 25}, "Clear"};
  TButton CleanButton{"CleanButton", {304, 640, 73, 25}, "Clean"};
  TButton ValidateAllButton{"ValidateAllButton", {392, 608, 75, 57}, "Validate All"};
  TButton BenchmarkAllButton{"BenchmarkAllButton", {496, 608, 89, 57}, "Benchmark All"};
  TPanel Chart1{"Chart1", {608, 56, 433, 321}};
  // The chart's three series, as the window design has them: the benchmark
  // feeds Series1, the other two stay empty.
  TLineSeries Series1{"Series1"};
  TLineSeries Series2{"Series2"};
  TLineSeries Series3{"Series3"};
  TLabel Label1{"Label1", {608, 392, 0, 0}, "Function entry point addr"};
  TEdit AddressEdit{"AddressEdit", {608, 408, 121, 21}};
  TLabel Label9{"Label9", {608, 432, 0, 0}, "Chr"};
  TEdit CharEdit{"CharEdit", {608, 448, 121, 21}};
  TLabel Label10{"Label10", {608, 472, 0, 0}, "Str"};
  TEdit StrEdit{"StrEdit", {608, 488, 121, 21}};
  TLabel Label11{"Label11", {608, 512, 0, 0}, "CharPos"};
  TEdit CharPosEdit{"CharPosEdit", {608, 528, 121, 21}};
  TButton ValidateButton{"ValidateButton", {624, 560, 75, 25}, "Validate"};
  TButton BenchmarkButton{"BenchmarkButton", {624, 592, 75, 25}, "Benchmark"};
  TEdit ErrorEdit{"ErrorEdit", {608, 624, 113, 21}};
  TLabel Label7{"Label7", {744, 392, 0, 0}, "Max Bench"};
  TEdit SpreadBench1Edit{"SpreadBench1Edit", {744, 408, 121, 21}};
  TLabel Label8{"Label8", {744, 432, 0, 0}, "Min Bench"};
  TEdit SpreadBench2Edit{"SpreadBench2Edit", {744, 448, 121, 21}};
  TLabel Label6{"Label6", {744, 472, 0, 0}, "Spread Bench [%]"};
  TEdit SpreadBenchPercentageEdit{"SpreadBenchPercentageEdit", {744, 488, 121, 21}};
  TLabel Label12{"Label12", {744, 512, 0, 0}, "Function Name"};
  TEdit FunctionNameEdit{"FunctionNameEdit", {744, 528, 121, 21}};
  TButton RepeatBenchButton{"RepeatBenchButton", {760, 560, 75, 25}, "Repeat Bench"};
  TLabel Label13{"Label13", {744, 592, 0, 0}, "Max Spread [%]"};
  TEdit MaxSpreadBenchPercentageEdit{"MaxSpreadBenchPercentageEdit", {744, 608, 121, 21}};
  TButton MaxSpreadButton{"MaxSpreadButton", {760, 640, 75, 25}, "Max Spread"};
  TLabel Label5{"Label5", {880, 392, 0, 0}, "Align Spread Bench 1"};
  TEdit AlignSpreadBench1Edit{"AlignSpreadBench1Edit", {880, 408, 121, 21}};
  TLabel Label14{"Label14", {880, 432, 0, 0}, "Align Spread Bench 2"};
  TEdit AlignSpreadBench2Edit{"AlignSpreadBench2Edit", {880, 448, 121, 21}};
  TLabel Label15{"Label15", {880, 472, 0, 0}, "Align Max Spread Bench [%]"};
  TEdit AlignMaxSpreadBenchPercentageEdit{"AlignMaxSpreadBenchPercentageEdit", {880, 488, 121, 21}};
  TLabel Label16{"Label16", {880, 512, 0, 0}, "Align Function Name 1"};
  TEdit AlignFunctionName1Edit{"AlignFunctionName1Edit", {880, 528, 121, 21}};
  TLabel Label17{"Label17", {880, 552, 0, 0}, "Align Function Name 2"};
  TEdit AlignFunctionName2Edit{"AlignFunctionName2Edit", {880, 568, 121, 21}};
  TButton CloseBitBtn{"CloseBitBtn", {960, 640, 75, 25}, "&Close"};

  // Every single-line edit, in design order (ClearEditTexts walks these).
  std::vector<TEdit*> Edits();
  std::vector<TLabel*> Labels();
  std::vector<TButton*> Buttons();

  // --- state owned by the window --------------------------------------------
  std::string ValidationFileName;
  std::string BenchmarkFileName;
  std::string ResultsFileName;
  std::unique_ptr<std::vector<std::string>> ReportFileLines;

  // --- handlers --------------------------------------------------------------
  void FormCreate();
  void FormDestroy();
  void ClearEditTexts();
  void ClearButtonClick();
  void CleanButtonClick();
  void FunctionSelectRadioGroupClick();
  void ValidateButtonClick();
  void ValidateAllButtonClick();
  TimedRow RunBenchmark();  // the timing run of the selected row, and its record
  void BenchmarkButtonClick();
  void BenchmarkAllButtonClick();
  void RepeatBenchButtonClick();
  void MaxSpreadButtonClick();
  void UpdateRunSpread();
  void UpdateAlignmentSpread();
  // Content side of the tool-bar buttons; the view puts dialogs around them.
  void SaveReportTo(const std::string& fileName) const;
  std::string PrintText() const;
  static constexpr const char* PrintJobTitle = "CharPos Report";

  // --- run control -------------------------------------------------------------
  // Command-line arguments without the program name; set before FormCreate.
  std::vector<std::string> CommandLineArguments;
  // Posts a message to the window itself; the view queues it for its loop.
  std::function<void(unsigned message)> OnPostMessage;
  // The handler of BatchRunMessage (the unattended run).
  void BatchRunMessageHandler();
  // What the unattended run needs from the shell around the window.
  struct ShellHooks {
    std::function<void()> Show, Disable, Enable, ProcessMessages;
    std::function<void(int exitCode)> Terminate;  // ends the program at once
  } Shell;
  // Progress of Validate All and Benchmark All (RunStartedHook, CandidateDoneHook).
  RunStartedHook OnRunStarted;
  CandidateDoneHook OnCandidateDone;
  // The record of each row of Validate All and of Benchmark All, after its
  // progress (the exports of -V and -B are made from these).
  RowValidatedHook OnRowValidated;
  RowTimedHook OnRowTimed;
  // Called when the unattended run's Validate All or Benchmark All has ended
  // (not when it failed), before the program ends; its result is the exit
  // code. The exports of -B and -V are written here.
  std::function<int()> OnBatchRunDone;
  // Called instead when the unattended run's Validate All or Benchmark All
  // measured every row but could not append its block to the report file,
  // with the file error's text, before that failure goes on to be shown.
  std::function<void(const std::string& failure)> OnBatchReportFailed;

 private:
  std::string caption_ = DesignCaption;
};
