#pragma once
// The two validation commands on the main window: Validate (the selected
// candidate) and Validate All (all eighty, with the report file).
#include <string>

#include "candidates/CharPosFunction.h"

class TMainForm;

// Resets the error field to sky blue, runs the suite on CurrentCandidate and
// adds name TAB Passed/Failed. A fault inside the candidate is turned into an
// exception and not caught: it reaches the caller's error display and no line
// is added.
void ValidateSelectedCandidate(TMainForm& form);

// Runs the suite on every row in list order, one line per candidate (name TAB
// alignment digit TAB Passed/Failed, "Failed" also for a fault), then appends
// the run to the validation report file. Lowers the thread priority first and
// does not restore it.
void ValidateAllCandidates(TMainForm& form);

