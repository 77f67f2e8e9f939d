#pragma once
// The validation suite: the fourteen tests in their fixed order on one
// routine, stopping at the first that fails. The tests take the routine as a
// parameter, and so does the suite; without one it runs on the selected
// routine (CurrentCandidate).
#include "candidates/CharPosFunction.h"
#include "validation/ValidationOutcome.h"
#include "validation/ValidationVerdict.h"

// Passed only when all fourteen passed; the outcome's field holds the message
// and mark the tests left. After every test the suite also fails the
// candidate, with the reason as the field's message, when any probe of
// that test broke the calling contract (the register check's texts), wrote
// into its input string ("Wrote into its input string"), or changed the x87
// control word, MXCSR, the flags, a segment register, its caller's stack,
// the signal mask, the tool's signal handlers or its signal stack (named
// with the values from and to; each is put back first). Other faults raised
// inside the candidate are not caught; they leave through here to the
// caller, and LastValidationOutcome then holds the outcome so far (the field
// as the tests before the fault left it, the test and the fault's message).
// Between the tests a received Ctrl-C leaves as EInterrupted
// (platform/Interrupt.h).
ValidationOutcome RunValidationSuite(CharPosFunction candidate);
ValidationOutcome RunValidationSuite();

// What the latest RunValidationSuite on this thread found: which test failed
// or faulted, the error field's text it left and the wrong result behind it,
// or the fault's message.
const ValidationVerdict& LastValidationVerdict();

// Puts the verdict of a suite that ran elsewhere (a runner process) in its
// place, so that whatever reads LastValidationVerdict reads that row's.
void SetLastValidationVerdict(ValidationVerdict verdict);

// The whole outcome of the latest run on this thread (also of one that
// raised), and its setter for a run elsewhere.
const ValidationOutcome& LastValidationOutcome();
void SetLastValidationOutcome(ValidationOutcome outcome);

// An outcome that holds only `verdict` (its field untouched).
ValidationOutcome OutcomeOf(ValidationVerdict verdict);
