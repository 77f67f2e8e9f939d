#pragma once
// Candidates of the WQB author: portable, integer, MMX, SSE and SSE2.
#include "candidates/CharPosFunction.h"

CHARPOS_DECLARE_GROUP(CharPos_WQB_Hll_1)
CHARPOS_DECLARE_GROUP(CharPos_WQB_Hll_2)
CHARPOS_DECLARE_GROUP(CharPos_WQB_IA32_1)
CHARPOS_DECLARE_GROUP(CharPos_WQB_MMX_1)
CHARPOS_DECLARE_GROUP(CharPos_WQB_SSE_1)
CHARPOS_DECLARE_GROUP(CharPos_WQB_SSE2_1)
