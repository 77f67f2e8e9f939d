#pragma once
// The validation suite: the fourteen tests in their fixed order on
// CurrentCandidate, stopping at the first that fails. The tests themselves take
// the candidate as a parameter; the suite hands them the selected one.
#include "controls/FormControls.h"

// True only when all fourteen passed. Faults raised inside the candidate are
// not caught; they leave through here to the driver.
bool RunValidationSuite(TEdit& errorField);
