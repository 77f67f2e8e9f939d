#include "candidates/CandidateRegistry.h"

#include <cstdint>
#include <cstdio>

#include "candidates/CharPosNoxUnit.h"
#include "candidates/CharPosQZVUnit.h"
#include "candidates/CharPosUnit.h"
#include "candidates/CharPosVXNUnit.h"
#include "candidates/CharPosWQBUnit.h"
#include "platform/Failure.h"

#define ROW(group, letter) CandidateEntry{#group "_" #letter, group##_##letter, #letter[0]}
#define ROW_GROUP(group) ROW(group, a), ROW(group, b), ROW(group, c), ROW(group, d)

const std::array<CandidateEntry, CandidateCount> CandidateTable = {{
    ROW_GROUP(CharPos_QZV_Hll_1),
    ROW_GROUP(CharPos_YXTU_IA32_1),
    ROW_GROUP(CharPos_WQB_MMX_1),
    ROW_GROUP(CharPos_WQB_SSE_1),
    ROW_GROUP(CharPos_KY_Hll_1),
    ROW_GROUP(CharPos_WQB_Hll_1),
    ROW_GROUP(CharPos_Tz_HLL_2),
    ROW_GROUP(CharPos_WQB_SSE2_1),
    ROW_GROUP(CharPos_QZV_MMX_1),
    ROW_GROUP(CharPos_QZV_SSE_1),
    ROW_GROUP(CharPos_WQB_Hll_2),
    ROW_GROUP(CharPos_VXN_Hll_3),
    ROW_GROUP(CharPos_WQB_IA32_1),
    ROW_GROUP(CharPos_Nox_Hll_1),
    ROW_GROUP(CharPos_Nox_Hll_2),
    ROW_GROUP(CharPos_Nox_IA32_1),
    ROW_GROUP(CharPos_VXN_Hll_5),
    ROW_GROUP(CharPos_VXN_Hll_6),
    ROW_GROUP(CharPos_VXN_Hll_7),
    ROW_GROUP(CharPos_VXN_Hll_9),
}};

CharPosFunction CurrentCandidate = CandidateTable[0].Entry;

void SelectCandidate(int index) {
  if (index < 0 || index >= CandidateCount) throw EFailure("Invalid function");
  CurrentCandidate = CandidateTable[index].Entry;
}

std::string AddressText(CharPosFunction entry) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry)));
  return text;
}
