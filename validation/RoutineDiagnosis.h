#pragma once
// What a wrong routine most likely does wrong, told from a few more calls
// than the failing test made: the usual mistakes of a routine written for
// the tool (another calling convention, all of EAX compared, a 0-based
// index, the last occurrence, signed bytes, a zero byte taken for the end,
// the length field ignored, the null string not tested) each leave a
// pattern of answers of their own. The failing test's own message stays as
// it is; this is said beside it, as the mend to try first.
//
// Every call goes through the guarded thunk, as in the tests. One probe
// hands over a string pointer into an inaccessible page, to see whether the
// routine reads through EDX at all; any other fault ends the diagnosis
// without a hint.
#include <string>

#include "candidates/CharPosFunction.h"

// The hint for `routine`, in words that name the mend; empty when its
// answers fit none of the known mistakes (or when it answers right).
std::string DiagnoseRoutine(CharPosFunction routine);
