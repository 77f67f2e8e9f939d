#pragma once
// Candidates of the VXN author: block loops with jump-table ends.
#include "candidates/CharPosFunction.h"

CHARPOS_DECLARE_GROUP(CharPos_VXN_Hll_3)
CHARPOS_DECLARE_GROUP(CharPos_VXN_Hll_5)
CHARPOS_DECLARE_GROUP(CharPos_VXN_Hll_6)
CHARPOS_DECLARE_GROUP(CharPos_VXN_Hll_7)
CHARPOS_DECLARE_GROUP(CharPos_VXN_Hll_9)
