#include "candidates/CandidateRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "candidates/NoxGroups.h"
#include "candidates/QzvGroups.h"
#include "candidates/KyYxtuTzGroups.h"
#include "candidates/VxnGroups.h"
#include "candidates/WqbGroups.h"
#include "platform/FrozenData.h"
#include "platform/Failure.h"

// ROW(CharPos_Nox_Hll_1, a) yields the name "CharPos_Nox_Hll_1_a", the function of that name and
// the letter 'a', the first character of the stringized argument.
#define ROW(group, letter) CandidateEntry{#group "_" #letter, group##_##letter, #letter[0]}
#define ROW_GROUP(group, ...) ROW(group, a), ROW(group, b), ROW(group, c), ROW(group, d),

const std::array<CandidateEntry, CandidateCount> CandidateTable = {{CHARPOS_CANDIDATE_GROUPS(ROW_GROUP)}};

#undef ROW_GROUP
#undef ROW

CHARPOS_FROZEN CharPosFunction CurrentCandidate = CandidateTable[0].Entry;

namespace {

std::vector<CandidateRow> MakeBuiltInRows() {
  std::vector<CandidateRow> rows;
  rows.reserve(CandidateCount);
  for (const CandidateEntry& entry : CandidateTable) {
    const std::string name = entry.Name;
    // Cuts the underscore and the copy letter: CharPos_Nox_Hll_1_a has the source
    // CharPos_Nox_Hll_1.
    rows.push_back({name, entry.Entry, name.substr(0, name.size() - 2)});
  }
  return rows;
}

// Built on first use, so that no other start-up code depends on the order in
// which the two tables are initialised.
std::vector<CandidateRow>& Rows() {
  static std::vector<CandidateRow> rows = MakeBuiltInRows();
  return rows;
}

}  // namespace

int CandidateRowCount() { return static_cast<int>(Rows().size()); }

const CandidateRow& CandidateRowAt(int index) {
  if (index < 0 || index >= CandidateRowCount()) throw EFailure("Invalid function");
  return Rows()[index];
}

void AddCandidateRows(const std::vector<LoadedCandidate>& rows) {
  std::vector<CandidateRow>& all = Rows();
  std::set<std::string> added;
  // Every name is checked before the first append, so a throw leaves the list unchanged.
  for (const LoadedCandidate& row : rows) {
    const auto same = std::find_if(all.begin(), all.end(), [&](const CandidateRow& r) { return r.Name == row.Name; });
    if (same != all.end())
      throw EFailure(row.File + ": " + row.Name + " is already a row of the list (from " + same->Source + ")");
    if (!added.insert(row.Name).second) throw EFailure(row.File + ": " + row.Name + " is exported twice");
  }
  // Appending may reallocate the list, which invalidates references obtained earlier from
  // CandidateRowAt.
  for (const LoadedCandidate& row : rows) all.push_back({row.Name, row.Entry, row.File, row.InRunner});
}

namespace {
int currentRow = 0;
}  // namespace

void RemoveAddedCandidateRows() {
  std::vector<CandidateRow>& all = Rows();
  // Must run before the resize, while the added rows' entries can still be compared.
  const bool currentRemoved = std::any_of(all.begin() + CandidateCount, all.end(),
                                          [](const CandidateRow& r) { return r.Entry == CurrentCandidate; });
  const bool runnerRowCurrent = CurrentCandidate == &RunnerRowStandIn || currentRow >= CandidateCount;
  all.resize(CandidateCount);
  if (currentRemoved || runnerRowCurrent) {
    CurrentCandidate = CandidateTable[0].Entry;
    currentRow = 0;
  }
}

void SelectCandidate(int index) {
  if (index < 0 || index >= CandidateRowCount()) throw EFailure("Invalid function");
  const CandidateRow& row = Rows()[index];
  const CharPosFunction entry = row.InRunner ? &RunnerRowStandIn : row.Entry;
  // Written only when it changes: a runner process serves one row and has
  // made the pointer read-only by its later requests.
  if (CurrentCandidate != entry) CurrentCandidate = entry;
  currentRow = index;
}

int CurrentCandidateRow() { return currentRow; }

RowUnderTest RowAt(int index) {
  const CandidateRow& row = CandidateRowAt(index);
  return {index, row.Entry, row.InRunner};
}

RowUnderTest SelectedRow() {
  if (CurrentCandidate == &RunnerRowStandIn) return {currentRow, CandidateRowAt(currentRow).Entry, true};
  return {currentRow, CurrentCandidate, false};
}

RowUnderTest RoutineUnderTest(CharPosFunction entry) { return {-1, entry, false}; }

CharPosFunction RoutineInThisProcess(const RowUnderTest& row) {
  if (row.InRunner) throw EFailure("this row's routine runs in a runner process, and none can be started here");
  if (!row.Entry) throw EFailure("Invalid function");
  return row.Entry;
}

std::string RowAddressText(const RowUnderTest& row) { return AddressText(row.Entry); }

extern "C" __attribute__((regparm(2))) int32_t RunnerRowStandIn(uint32_t, const char*) { __builtin_trap(); }

std::string AddressText(CharPosFunction entry) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry)));
  return text;
}
