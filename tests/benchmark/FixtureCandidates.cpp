#include "tests/benchmark/FixtureCandidates.h"

#include <cstring>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"

namespace {

int32_t LengthOf(const char* str) { return str ? reinterpret_cast<const int32_t*>(str)[-1] : 0; }

const int32_t* volatile nowhere = nullptr;

int32_t Search(uint32_t chr, const char* str) {
  const int32_t length = LengthOf(str);
  if (length == 0) return 0;
  const void* at = std::memchr(str, static_cast<uint8_t>(chr), static_cast<size_t>(length));
  return at ? static_cast<int32_t>(static_cast<const char*>(at) - str) + 1 : 0;
}

// --- counters ------------------------------------------------------------------
// Reads come in pairs (start, stop), three pairs per string, 255 strings per
// run; the state is global because the source is a pair of plain functions.
struct CounterState {
  int64_t frequency = 1;
  int64_t base = 1;
  std::vector<int64_t> factorsPerMille{1000};
  int64_t clock = 0;
  int64_t reads = 0;
} state;

constexpr int64_t Extra[BenchRepeatCount] = {5, 0, 7};

bool ReadKnownCounter(int64_t& ticks) {
  const int64_t measurement = state.reads / 2;
  const int64_t perRun = BenchmarkStringCount * BenchRepeatCount;
  const int64_t run = measurement / perRun;
  const int64_t stringNumber = measurement % perRun / BenchRepeatCount + 1;
  const int64_t m = measurement % BenchRepeatCount;
  const int64_t factor = state.factorsPerMille[run % state.factorsPerMille.size()];
  if (state.reads % 2 == 0) {
    ticks = state.clock;
  } else {
    state.clock += state.base * stringNumber * factor / 1000 + Extra[m];
    ticks = state.clock;
    state.clock += 11;  // time between measurements
  }
  ++state.reads;
  return true;
}

bool ReadKnownFrequency(int64_t& ticksPerSecond) {
  ticksPerSecond = state.frequency;
  return true;
}

bool Fail(int64_t&) { return false; }
bool ReadZero(int64_t& value) {
  value = 0;
  return true;
}
bool ReadBillion(int64_t& value) {
  value = 1000000000;
  return true;
}

}  // namespace

CHARPOS_CC int32_t EmptyCandidate(uint32_t, const char*) { return 0; }
CHARPOS_CC int32_t QuickCandidate(uint32_t chr, const char* str) { return Search(chr, str); }
CHARPOS_CC int32_t FaultingCandidate(uint32_t, const char*) { return *nowhere; }
CHARPOS_CC int32_t FaultOnLongCandidate(uint32_t chr, const char* str) {
  if (LengthOf(str) >= FaultLength) return *nowhere;
  return Search(chr, str);
}

BenchmarkCounterSource KnownTicksCounter(KnownTicks ticks) {
  return VaryingRunsCounter(ticks.Frequency, ticks.Base, {1000});
}

BenchmarkCounterSource VaryingRunsCounter(int64_t frequency, int64_t base, std::vector<int64_t> factorsPerMille) {
  state = CounterState{frequency, base, std::move(factorsPerMille), 0, 0};
  return {ReadKnownCounter, ReadKnownFrequency};
}

BenchmarkCounterSource FailingCounter() { return {Fail, ReadBillion}; }
BenchmarkCounterSource FailingFrequencyCounter() { return {ReadKnownCounter, Fail}; }
BenchmarkCounterSource ZeroFrequencyCounter() {
  state = CounterState{};
  return {ReadKnownCounter, ReadZero};
}

FixtureForm::FixtureForm(std::vector<std::pair<std::string, CharPosFunction>> rows) : Rows(std::move(rows)) {
  std::vector<std::string> names;
  for (const auto& row : Rows) names.push_back(row.first);
  Form.FunctionSelectRadioGroup.OnClick = nullptr;
  Form.FunctionSelectRadioGroup.SetItems(std::move(names));
  // The row loops follow the registry's current row, as the window's list
  // does; keep it in step with this list, or a row selected by an earlier
  // test would be taken for ours and its real candidate timed instead.
  Form.FunctionSelectRadioGroup.OnClick = [this] {
    const int index = Form.FunctionSelectRadioGroup.ItemIndex();
    SelectCandidate(index);
    CurrentCandidate = Rows[index].second;
  };
  // The constructor selected row 0 of the real list; select row 0 of ours.
  Form.FunctionSelectRadioGroup.SetItemIndex(-1);
  Form.FunctionSelectRadioGroup.SetItemIndex(0);
  Form.ReportFileLines = std::make_unique<std::vector<std::string>>();
}

void FillPane(TMainForm& form, const std::vector<std::string>& lines) { form.ReportRichEdit.SetLines(lines); }
