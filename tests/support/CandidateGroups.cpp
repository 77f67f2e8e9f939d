/*
 * Expands the shared group list into one constant table and gives tests lookups by kind and by
 * name.
 */
#include "tests/support/CandidateGroups.h"

#include <cstdio>
#include <cstdlib>

#include "candidates/NoxGroups.h"
#include "candidates/QzvGroups.h"
#include "candidates/KyYxtuTzGroups.h"
#include "candidates/VxnGroups.h"
#include "candidates/WqbGroups.h"

// The group's name becomes both the text and the stem of its four entry points, name_a to name_d.
#define GROUP(group, kind, a, b, c, d, allowance) \
  CandidateGroup{#group, GroupKind::kind, {group##_a, group##_b, group##_c, group##_d}, {a, b, c, d}, allowance},

// Constant-initialised, so the tests' own tables may read it during start-up.
constinit const std::array<CandidateGroup, CandidateGroupCount> CandidateGroups = {{CHARPOS_CANDIDATE_GROUPS(GROUP)}};

#undef GROUP

// Results are copies in table order, whatever the order of kinds; a kind given twice adds its
// groups twice.
std::vector<CandidateGroup> GroupsOfKind(std::initializer_list<GroupKind> kinds) {
  std::vector<CandidateGroup> groups;
  for (const CandidateGroup& g : CandidateGroups)
    for (GroupKind kind : kinds)
      if (g.Kind == kind) groups.push_back(g);
  return groups;
}

// An unknown name aborts, as there is no group to refer to.
const CandidateGroup& GroupNamed(const std::string& name) {
  for (const CandidateGroup& g : CandidateGroups)
    if (name == g.Name) return g;
  std::fprintf(stderr, "no candidate group named %s\n", name.c_str());
  std::abort();
}

// Copy runs from 0 to 3; 2 gives "_c".
std::string CopyName(const CandidateGroup& group, int copy) {
  return std::string(group.Name) + "_" + static_cast<char>('a' + copy);
}

void PrintTo(const CandidateGroup& group, std::ostream* os) { *os << group.Name; }
