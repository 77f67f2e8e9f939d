#pragma once
// The fixed, ordered table of the eighty selectable candidates and the one
// global entry point of the selected one. The same table feeds the selection
// list's items and the index-to-entry mapping, so the two cannot disagree.
#include <array>
#include <string>
#include <vector>

#include "candidates/CandidateCatalogue.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CharPosFunction.h"
#include "platform/Failure.h"

struct CandidateEntry {
  const char* Name;       // group name + "_" + copy letter
  CharPosFunction Entry;  // start of that copy's code
  char CopyLetter;        // 'a'..'d'
};

constexpr int CandidateCount = 80;
static_assert(4 * CandidateGroupCount == CandidateCount,
              "the catalogue's groups of four copies must make up the eighty rows");

// Row 4g + k holds copy k of group g. The order is part of the product: it
// decides the order of lines in every all-candidates report.
extern const std::array<CandidateEntry, CandidateCount> CandidateTable;

// The entry point of the selected row; never null after start-up. The
// selection list's click handler sets it (SelectCandidate). The timed loop
// calls through it, from pages a runner process makes read-only, so the
// timing in this process puts the routine of the row it is handed there
// (UseTimedRoutine, benchmark/TimingCore.h); nothing else writes it.
extern CharPosFunction CurrentCandidate;

// An entry address as exactly 8 upper-case hexadecimal digits without prefix,
// as AddressEdit shows it; its last digit is the alignment digit of reports.
std::string AddressText(CharPosFunction entry);

// Every selectable row: the eighty of the table first, at their places, then
// the rows a user loaded from their own files, in the order they were added.
struct CandidateRow {
  std::string Name;
  CharPosFunction Entry;
  // Where the row comes from: the built-in group's name (the row's name
  // without its copy letter), or the file as the user named it.
  std::string Source;
  // The routine runs in a runner process of its own (a user's file): Entry is
  // its address there and is never called in this process; the commands hand
  // such rows to the runner's timing and validation (app/RowPlace.h).
  bool InRunner = false;
};

// The eighty plus every added row.
int CandidateRowCount();
// Row `index` (0 .. CandidateRowCount() - 1); outside that "Invalid function".
const CandidateRow& CandidateRowAt(int index);

// Adds the candidates of one loaded file after the rows already there, in the
// order given. A name that is already a row (a built-in one, or the same file
// named twice) would make two lines of one name in every report, which the
// report tools treat as repeats; it raises EFailure naming the file, the name
// and the row's source, and then no row of `rows` is added.
void AddCandidateRows(const std::vector<LoadedCandidate>& rows);

// Back to the eighty; the loaded files stay mapped. CurrentCandidate goes back
// to row 0 when it was one of the removed rows.
void RemoveAddedCandidateRows();

// The row SelectCandidate made current last (0 at start): the selection
// list's row, which only the window's commands go by.
int CurrentCandidateRow();

// The row a command hands down to the timing and validation code, which
// never reads the selection: its place among the rows, the routine to call
// in this process, and whether that routine lives in a runner process
// instead (then Entry is its address there, never called here). Which
// process runs it is chosen with it, by the command (app/RowPlace.h).
struct RowUnderTest {
  int Index = -1;  // -1: a routine of a tool's own, in no row
  CharPosFunction Entry = nullptr;
  bool InRunner = false;
};

// Row `index` as the commands without a window take it; outside
// 0 .. CandidateRowCount() - 1 "Invalid function".
RowUnderTest RowAt(int index);

// What the selection made current: CurrentCandidateRow with the routine the
// list's click handler installed (CurrentCandidate), as the window's
// commands run it.
RowUnderTest SelectedRow();

// A routine of a tool's own that is in no row (a measurement's empty
// routine, say), run in this process.
RowUnderTest RoutineUnderTest(CharPosFunction entry);

// The row's routine, to be called in this process. A runner row raises
// EFailure (its address is another process's: nothing here may call it), a
// row without a routine "Invalid function".
CharPosFunction RoutineInThisProcess(const RowUnderTest& row);

// The row's address as AddressText gives it: its routine's, or for a runner
// row its address in the runner.
std::string RowAddressText(const RowUnderTest& row);

// What CurrentCandidate holds while a runner row is current: the routine
// itself is in another process, so a call here traps (ud2, an illegal
// instruction) instead of jumping to that process's address.
extern "C" __attribute__((regparm(2))) int32_t RunnerRowStandIn(uint32_t chr, const char* str);

// A row's runner process failed it: it ended, was killed, hung, was too slow
// or left the process changed. The text is the reason, without the row name.
class ERunnerFailure : public EFailure {
 public:
  using EFailure::EFailure;
};

// Makes row `index` current. An index outside 0 .. CandidateRowCount() - 1
// raises "Invalid function" and leaves CurrentCandidate as it was.
void SelectCandidate(int index);
