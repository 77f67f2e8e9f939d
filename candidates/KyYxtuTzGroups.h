#pragma once
// Candidates of the KY, YXTU and Tz authors.
#include "candidates/CharPosFunction.h"

CHARPOS_DECLARE_GROUP(CharPos_KY_Hll_1)
CHARPOS_DECLARE_GROUP(CharPos_YXTU_IA32_1)
CHARPOS_DECLARE_GROUP(CharPos_Tz_HLL_2)
