#pragma once
// Candidates of the QZV author: the plain index loop, MMX and SSE.
#include "candidates/CharPosFunction.h"

CHARPOS_DECLARE_GROUP(CharPos_QZV_MMX_1)
CHARPOS_DECLARE_GROUP(CharPos_QZV_SSE_1)
CHARPOS_DECLARE_GROUP(CharPos_QZV_Hll_1)
