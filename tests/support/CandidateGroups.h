#pragma once
// The twenty candidate groups as the tests walk them: the product's catalogue
// (candidates/CandidateCatalogue.h) with each group's four entry points, in
// the product's table order. Every candidate test walks this one table, so an
// entry offset or a read allowance is written down once, in the catalogue.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "candidates/CandidateCatalogue.h"
#include "candidates/CharPosFunction.h"

struct CandidateGroup {
  const char* Name;                       // group name, without the copy letter
  GroupKind Kind;
  std::array<CharPosFunction, 4> Copies;  // a, b, c, d
  std::array<int, 4> EntryOffsets;        // entry address modulo 16 of copies a..d
  // The furthest byte read after End = P + Len; -1: nothing from the
  // terminating zero on.
  int ReadAllowance;
};

// Group g holds the copies of rows 4g .. 4g + 3 of the candidate table.
extern const std::array<CandidateGroup, CandidateGroupCount> CandidateGroups;

// The groups of the given kinds, in table order.
std::vector<CandidateGroup> GroupsOfKind(std::initializer_list<GroupKind> kinds);

// The group of that name; ends the test binary when there is none, since a
// test that asks for a group the table lacks cannot check anything.
const CandidateGroup& GroupNamed(const std::string& name);

// Failure messages name the group instead of dumping its bytes.
void PrintTo(const CandidateGroup& group, std::ostream* os);

// "<group>_<letter>" of copy 0..3.
std::string CopyName(const CandidateGroup& group, int copy);
