/*
 * Flattens a mismatch or a whole verdict into export fields, with the verdict form building on the
 * mismatch form.
 */
#include "validation/VerdictExport.h"

#include "validation/ValidationTests.h"

ExportFailure ExportFailureOf(const ProbeMismatch& m) {
  ExportFailure f;
  f.Text = MismatchText(m.Returned, m.Expected);
  if (m.StringNumber > 0) f.StringNumber = m.StringNumber;
  if (!m.NullString) f.Length = m.Length;
  f.Positions.assign(m.Positions.begin(), m.Positions.end());
  f.Character = m.Character;
  f.Returned = m.Returned;
  f.Expected = m.Expected;
  // This temporary verdict names no test, so the reason holds just the short text and the probe.
  ValidationVerdict verdict;
  verdict.Passed = false;
  verdict.Mismatch = m;
  f.Reason = DescribeVerdict(verdict);
  return f;
}

ExportFailure ExportFailureOf(const ValidationVerdict& verdict) {
  ExportFailure f = verdict.Mismatch ? ExportFailureOf(*verdict.Mismatch) : ExportFailure{};
  if (verdict.Test > 0) {
    f.Test = verdict.Test;
    f.Covers = ValidationTestCovers(verdict.Test);
  }
  if (!verdict.FieldText.empty()) f.Text = verdict.FieldText;
  // Assigned last so that a fault's message replaces both the field text and the mismatch text.
  if (!verdict.Fault.empty()) f.Text = verdict.Fault;
  f.Reason = DescribeVerdict(verdict);
  return f;
}
