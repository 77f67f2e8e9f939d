/*
 * Flattens a validation outcome into record fields and rebuilds it on the other side. The parts
 * nest: an outcome carries a verdict, and a verdict carries a mismatch that may be absent. Each
 * Get function reads in the sequence its Put function writes, so a field added, dropped or moved
 * in one must change in the other too.
 */
#include "runner/VerdictRecords.h"

void PutMismatch(RecordWriter& record, const std::optional<ProbeMismatch>& mismatch) {
  record.U32(mismatch ? 1 : 0);
  // An absent mismatch is the lone field 0; GetMismatch stops there as well, leaving the verdict's
  // fault text next to be read.
  if (!mismatch) return;
  const ProbeMismatch& m = *mismatch;
  record.U32(m.NullString ? 1 : 0).I32(m.Length).Str(m.Head).U32(static_cast<uint32_t>(m.Positions.size()));
  for (int32_t position : m.Positions) record.I32(position);
  record.I32(m.Occurrences).U32(m.Character).I32(m.Returned).I32(m.Expected).I32(m.StringNumber);
}

std::optional<ProbeMismatch> GetMismatch(RecordReader& record) {
  if (record.U32() == 0) return std::nullopt;
  ProbeMismatch m;
  m.NullString = record.U32() != 0;
  m.Length = record.I32();
  m.Head = record.Str();
  // The count sent ahead sizes the loop: 3, then three positions.
  m.Positions.resize(record.U32());
  for (int32_t& position : m.Positions) position = record.I32();
  m.Occurrences = record.I32();
  m.Character = static_cast<uint8_t>(record.U32());
  m.Returned = record.I32();
  m.Expected = record.I32();
  m.StringNumber = record.I32();
  return m;
}

void PutVerdict(RecordWriter& record, const ValidationVerdict& verdict) {
  record.U32(verdict.Passed ? 1 : 0).I32(verdict.Test).Str(verdict.FieldText);
  PutMismatch(record, verdict.Mismatch);
  record.Str(verdict.Fault);
}

ValidationVerdict GetVerdict(RecordReader& record) {
  ValidationVerdict verdict;
  verdict.Passed = record.U32() != 0;
  verdict.Test = record.I32();
  verdict.FieldText = record.Str();
  verdict.Mismatch = GetMismatch(record);
  verdict.Fault = record.Str();
  return verdict;
}

void PutOutcome(RecordWriter& record, const ValidationOutcome& outcome) {
  // The text is written even when there is none, keeping the layout fixed; the flag tells no text
  // from an empty one.
  record.U32(outcome.Field.HasText() ? 1 : 0).Str(outcome.Field.Text()).U32(static_cast<uint32_t>(outcome.Field.Mark()));
  PutVerdict(record, outcome.Verdict);
}

ValidationOutcome GetOutcome(RecordReader& record) {
  ValidationOutcome outcome;
  const bool hasText = record.U32() != 0;
  std::string text = record.Str();
  if (hasText) outcome.Field.SetText(std::move(text));
  const uint32_t mark = record.U32();
  // Checked before the cast; a mark numbered above Wrong would be refused here.
  if (mark > static_cast<uint32_t>(FieldMark::Wrong)) throw EFailure("a validation record holds an unknown field mark");
  outcome.Field.SetMark(static_cast<FieldMark>(mark));
  outcome.Verdict = GetVerdict(record);
  return outcome;
}
