// The real candidate table, with the entry points of three rows swapped for
// candidates that break the calling contract: the program built with it shows
// that a whole run survives them (validate_broken_rows.sh). The names of the
// rows stay, so the report reads like the real one.
#include "tests/support/BrokenCandidates.h"

#define CharPos_YXTU_IA32_1_b Broken_ClearsEsi
#define CharPos_WQB_SSE_1_c Broken_WrecksEsp
#define CharPos_VXN_Hll_5_a Broken_LoopsForever
#include "candidates/CandidateRegistry.cpp"
