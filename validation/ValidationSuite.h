#pragma once
// The validation suite: the fourteen tests in their fixed order on
// CurrentCandidate, stopping at the first that fails. The tests themselves take
// the candidate as a parameter; the suite hands them the selected one.
#include "controls/FormControls.h"
#include "validation/ValidationVerdict.h"

// True only when all fourteen passed. After every test the suite also fails
// the candidate, writing the reason into the error field, when any probe of
// that test broke the calling contract (the register check's texts), wrote
// into its input string ("Wrote into its input string"), or changed the x87
// control word, MXCSR, the flags, a segment register, its caller's stack,
// the signal mask, the tool's signal handlers or its signal stack (named
// with the values from and to; each is put back first). Other faults raised
// inside the candidate are not caught; they leave through here to the
// driver.
// Between the tests a received Ctrl-C leaves as EInterrupted
// (platform/Interrupt.h).
bool RunValidationSuite(TEdit& errorField);

// What the latest RunValidationSuite on this thread found: which test failed
// or faulted, the error field's text it left and the wrong result behind it,
// or the fault's message.
const ValidationVerdict& LastValidationVerdict();

// Puts the verdict of a suite that ran elsewhere (a runner process) in its
// place, so that whatever reads LastValidationVerdict reads that row's.
void SetLastValidationVerdict(ValidationVerdict verdict);
