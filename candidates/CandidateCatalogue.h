#pragma once
// The twenty built-in candidate groups, written down once. The registry
// expands this list into the selection table, the tests into the table they
// walk; nothing else keeps a list of its own, so a group added or moved here
// is added or moved everywhere.
//
// One line per group, in the order of every all-candidates report:
//
//   GROUP(name, kind, a, b, c, d, readAllowance)
//
//   name           the group's name; its copies are name_a .. name_d, declared
//                  by the unit that holds the group (CHARPOS_DECLARE_GROUP)
//   kind           what the group is written in (GroupKind below)
//   a, b, c, d     where the copies' entries sit: entry address modulo 16.
//                  Reports show the last digit of every entry address, so
//                  these are part of the product
//   readAllowance  the furthest byte read after End = P + Len; -1 when
//                  nothing from the terminating zero on is read
#define CHARPOS_CANDIDATE_GROUPS(GROUP)                         \
  GROUP(CharPos_QZV_Hll_1, Portable, 12, 4, 12, 4, -1)          \
  GROUP(CharPos_YXTU_IA32_1, IntegerX86, 4, 0, 12, 8, -1)       \
  GROUP(CharPos_WQB_MMX_1, Mmx, 0, 12, 8, 4, -1)                \
  GROUP(CharPos_WQB_SSE_1, Sse, 0, 4, 8, 12, -1)                \
  GROUP(CharPos_KY_Hll_1, Portable, 8, 8, 8, 8, 5)              \
  GROUP(CharPos_WQB_Hll_1, Portable, 8, 0, 8, 0, -1)            \
  GROUP(CharPos_Tz_HLL_2, Portable, 4, 8, 0, 4, 2)              \
  GROUP(CharPos_WQB_SSE2_1, Sse2, 0, 4, 8, 12, -1)              \
  GROUP(CharPos_QZV_MMX_1, Mmx, 8, 0, 12, 4, -1)                \
  GROUP(CharPos_QZV_SSE_1, Sse, 12, 0, 4, 8, -1)                \
  GROUP(CharPos_WQB_Hll_2, Portable, 4, 12, 4, 12, -1)          \
  GROUP(CharPos_VXN_Hll_3, Portable, 12, 8, 12, 0, -1)          \
  GROUP(CharPos_WQB_IA32_1, IntegerX86, 4, 8, 12, 0, -1)        \
  GROUP(CharPos_Nox_Hll_1, Portable, 12, 12, 12, 12, -1)        \
  GROUP(CharPos_Nox_Hll_2, Portable, 12, 12, 12, 12, -1)        \
  GROUP(CharPos_Nox_IA32_1, IntegerX86, 8, 12, 0, 4, 6)         \
  GROUP(CharPos_VXN_Hll_5, Portable, 12, 8, 4, 0, -1)           \
  GROUP(CharPos_VXN_Hll_6, Portable, 12, 8, 4, 0, -1)           \
  GROUP(CharPos_VXN_Hll_7, Portable, 12, 0, 4, 8, -1)           \
  GROUP(CharPos_VXN_Hll_9, Portable, 12, 8, 4, 0, -1)

// What a group is written in, the same as the kind tag in its name: portable
// code (C++ kept to the basic integer set), or hand-written code for the
// integer set, MMX, SSE or SSE2.
enum class GroupKind { Portable, IntegerX86, Mmx, Sse, Sse2 };

#define CHARPOS_COUNT_GROUP(...) +1
constexpr int CandidateGroupCount = 0 CHARPOS_CANDIDATE_GROUPS(CHARPOS_COUNT_GROUP);
#undef CHARPOS_COUNT_GROUP
