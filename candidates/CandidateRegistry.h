#pragma once
// The fixed, ordered table of the eighty selectable candidates and the one
// global entry point of the selected one. The same table feeds the selection
// list's items and the index-to-entry mapping, so the two cannot disagree.
#include <array>
#include <string>

#include "candidates/CharPosFunction.h"

struct CandidateEntry {
  const char* Name;       // group name + "_" + copy letter
  CharPosFunction Entry;  // start of that copy's code
  char CopyLetter;        // 'a'..'d'
};

constexpr int CandidateCount = 80;

// Row 4g + k holds copy k of group g. The order is part of the product: it
// decides the order of lines in every all-candidates report.
extern const std::array<CandidateEntry, CandidateCount> CandidateTable;

// The entry point of the selected row; never null after start-up.
extern CharPosFunction CurrentCandidate;

// An entry address as exactly 8 upper-case hexadecimal digits without prefix,
// as AddressEdit shows it; its last digit is the alignment digit of reports.
std::string AddressText(CharPosFunction entry);

// Makes row `index` current. An index outside 0..79 raises "Invalid function"
// and leaves CurrentCandidate as it was.
void SelectCandidate(int index);
