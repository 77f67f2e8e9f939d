#include "tests/support/CandidateGroups.h"

#include <cstdio>
#include <cstdlib>

#include "candidates/NoxGroups.h"
#include "candidates/QzvGroups.h"
#include "candidates/KyYxtuTzGroups.h"
#include "candidates/VxnGroups.h"
#include "candidates/WqbGroups.h"

#define COPIES(group) {group##_a, group##_b, group##_c, group##_d}

// Constant-initialised, so the tests' own tables may read it during start-up.
constinit const std::array<CandidateGroup, CandidateGroupCount> CandidateGroups = {{
    {"CharPos_QZV_Hll_1", GroupKind::Portable, COPIES(CharPos_QZV_Hll_1), {12, 4, 12, 4}, -1},
    {"CharPos_YXTU_IA32_1", GroupKind::IntegerX86, COPIES(CharPos_YXTU_IA32_1), {4, 0, 12, 8}, -1},
    {"CharPos_WQB_MMX_1", GroupKind::Mmx, COPIES(CharPos_WQB_MMX_1), {0, 12, 8, 4}, -1},
    {"CharPos_WQB_SSE_1", GroupKind::Sse, COPIES(CharPos_WQB_SSE_1), {0, 4, 8, 12}, -1},
    {"CharPos_KY_Hll_1", GroupKind::Portable, COPIES(CharPos_KY_Hll_1), {8, 8, 8, 8}, 5},
    {"CharPos_WQB_Hll_1", GroupKind::Portable, COPIES(CharPos_WQB_Hll_1), {8, 0, 8, 0}, -1},
    {"CharPos_Tz_HLL_2", GroupKind::Portable, COPIES(CharPos_Tz_HLL_2), {4, 8, 0, 4}, 2},
    {"CharPos_WQB_SSE2_1", GroupKind::Sse2, COPIES(CharPos_WQB_SSE2_1), {0, 4, 8, 12}, -1},
    {"CharPos_QZV_MMX_1", GroupKind::Mmx, COPIES(CharPos_QZV_MMX_1), {8, 0, 12, 4}, -1},
    {"CharPos_QZV_SSE_1", GroupKind::Sse, COPIES(CharPos_QZV_SSE_1), {12, 0, 4, 8}, -1},
    {"CharPos_WQB_Hll_2", GroupKind::Portable, COPIES(CharPos_WQB_Hll_2), {4, 12, 4, 12}, -1},
    {"CharPos_VXN_Hll_3", GroupKind::Portable, COPIES(CharPos_VXN_Hll_3), {12, 8, 12, 0}, -1},
    {"CharPos_WQB_IA32_1", GroupKind::IntegerX86, COPIES(CharPos_WQB_IA32_1), {4, 8, 12, 0}, -1},
    {"CharPos_Nox_Hll_1", GroupKind::Portable, COPIES(CharPos_Nox_Hll_1), {12, 12, 12, 12}, -1},
    {"CharPos_Nox_Hll_2", GroupKind::Portable, COPIES(CharPos_Nox_Hll_2), {12, 12, 12, 12}, -1},
    {"CharPos_Nox_IA32_1", GroupKind::IntegerX86, COPIES(CharPos_Nox_IA32_1), {8, 12, 0, 4}, 6},
    {"CharPos_VXN_Hll_5", GroupKind::Portable, COPIES(CharPos_VXN_Hll_5), {12, 8, 4, 0}, -1},
    {"CharPos_VXN_Hll_6", GroupKind::Portable, COPIES(CharPos_VXN_Hll_6), {12, 8, 4, 0}, -1},
    {"CharPos_VXN_Hll_7", GroupKind::Portable, COPIES(CharPos_VXN_Hll_7), {12, 0, 4, 8}, -1},
    {"CharPos_VXN_Hll_9", GroupKind::Portable, COPIES(CharPos_VXN_Hll_9), {12, 8, 4, 0}, -1},
}};

#undef COPIES

std::vector<CandidateGroup> GroupsOfKind(std::initializer_list<GroupKind> kinds) {
  std::vector<CandidateGroup> groups;
  for (const CandidateGroup& g : CandidateGroups)
    for (GroupKind kind : kinds)
      if (g.Kind == kind) groups.push_back(g);
  return groups;
}

const CandidateGroup& GroupNamed(const std::string& name) {
  for (const CandidateGroup& g : CandidateGroups)
    if (name == g.Name) return g;
  std::fprintf(stderr, "no candidate group named %s\n", name.c_str());
  std::abort();
}

std::string CopyName(const CandidateGroup& group, int copy) {
  return std::string(group.Name) + "_" + static_cast<char>('a' + copy);
}

void PrintTo(const CandidateGroup& group, std::ostream* os) { *os << group.Name; }
