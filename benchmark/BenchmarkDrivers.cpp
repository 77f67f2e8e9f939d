#include "benchmark/BenchmarkDrivers.h"

#include <cstdio>
#include <exception>

#include "app/CandidateRegistry.h"
#include "app/MainForm.h"
#include "benchmark/Spread.h"
#include "benchmark/TimingCore.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/ThreadPriority.h"
#include "report/ReportFiles.h"
#include "report/ReportOperations.h"

void RunBenchmark(TMainForm& form) {
  const std::string name = form.FunctionSelectRadioGroup.SelectedItem();
  std::string line;
  try {
    const std::string address = AddressText(CurrentCandidate);
    form.AddressEdit.SetText(address);
    const int64_t frequency = ReadBenchmarkFrequency();
    form.Series1.Clear();
    // One guard around the whole run: setting it up costs nothing per call,
    // and none of it may sit inside the timed loops.
    FaultGuard guard;
    const TimingResult result = TimeCurrentCandidate(frequency, [&form](int stringNumber, double figure) {
      form.Series1.AddXY(stringNumber, figure, "", clBlue);
      form.Repaint();
    });
    form.CharPosEdit.SetText(std::to_string(result.Last));
    line = name + "\t" + address.back() + "\t" + BenchmarkValueText(result.Total);
  } catch (const std::exception&) {
    line = name + "\tException\t9999";
  }
  form.ReportRichEdit.Add(std::move(line));
}

void BenchmarkSelectedCandidate(TMainForm& form) {
  RunBenchmark(form);
  UpdateRunSpread(form);
  UpdateAlignmentSpread(form);
  SortReport(form.ReportRichEdit);
}

void BenchmarkAllCandidates(TMainForm& form) {
  if (!SetCurrentThreadPriority(ThreadPriority::Highest))
    throw EFailure("SetThreadPriority to THREAD_PRIORITY_HIGHEST failed");
  form.BenchmarkAllButton.SetCaption("Running");
  form.ReportRichEdit.Clear();
  form.Label4.SetCaption("Benchmark");
  form.Repaint();

  const int count = static_cast<int>(form.FunctionSelectRadioGroup.Items().size());
  if (form.OnRunStarted) form.OnRunStarted(count);
  for (int index = 0; index < count; ++index) {
    form.FunctionSelectRadioGroup.SetItemIndex(index);
    RunBenchmark(form);
    // The new line is the last one until the ordering moves it.
    const std::string& newLine = form.ReportRichEdit[form.ReportRichEdit.Count() - 1];
    const std::string name = newLine.substr(0, newLine.find('\t'));
    const std::string value = newLine.substr(newLine.rfind('\t') + 1);
    UpdateRunSpread(form);
    UpdateAlignmentSpread(form);
    SortReport(form.ReportRichEdit);
    if (form.OnCandidateDone) form.OnCandidateDone(index, name, value);
  }

  form.BenchmarkAllButton.SetCaption("Benchmark All");
  AppendRunToReportFile(form.BenchmarkFileName, "benchmark", form.ReportRichEdit, *form.ReportFileLines);
}

void RepeatBenchmark(TMainForm& form) {
  for (int run = 0; run < RepeatBenchCount; ++run) {
    BenchmarkSelectedCandidate(form);
    UpdateRunSpread(form);
    UpdateAlignmentSpread(form);
  }
}
