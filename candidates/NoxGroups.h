#pragma once
// Candidates of the Nox author: four bytes at a time.
#include "candidates/CharPosFunction.h"

CHARPOS_DECLARE_GROUP(CharPos_Nox_Hll_1)
CHARPOS_DECLARE_GROUP(CharPos_Nox_Hll_2)
CHARPOS_DECLARE_GROUP(CharPos_Nox_IA32_1)
