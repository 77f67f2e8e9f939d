#pragma once
// The suite on CurrentCandidate with its outcome's field merged into `field`
// the way the window merges it into the error field: what the suite set
// replaces, what it did not set stays. Returns whether it passed; raises as
// the suite does, the field then holding what the tests before got to.
#include "validation/ValidationOutcome.h"
#include "validation/ValidationSuite.h"

inline void MergeField(ValidationField& field, const ValidationField& set) {
  if (set.Mark() != FieldMark::Unchanged) field.SetMark(set.Mark());
  if (set.HasText()) field.SetText(set.Text());
}

inline bool RunSuiteInto(ValidationField& field) {
  try {
    const ValidationOutcome outcome = RunValidationSuite();
    MergeField(field, outcome.Field);
    return outcome.Passed();
  } catch (...) {
    MergeField(field, LastValidationOutcome().Field);
    throw;
  }
}
