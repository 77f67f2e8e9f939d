#include "runner/VerdictRecords.h"

#include "benchmark/BenchmarkStrings.h"

void PutMismatch(RecordWriter& record, const std::optional<ProbeMismatch>& mismatch) {
  record.U32(mismatch ? 1 : 0);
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
  record.Str(verdict.Fault).Str(verdict.Hint).Str(verdict.StrictFailure);
}

ValidationVerdict GetVerdict(RecordReader& record) {
  ValidationVerdict verdict;
  verdict.Passed = record.U32() != 0;
  verdict.Test = record.I32();
  verdict.FieldText = record.Str();
  verdict.Mismatch = GetMismatch(record);
  verdict.Fault = record.Str();
  verdict.Hint = record.Str();
  verdict.StrictFailure = record.Str();
  return verdict;
}

void PutOutcome(RecordWriter& record, const ValidationOutcome& outcome) {
  record.U32(outcome.Field.HasText() ? 1 : 0).Str(outcome.Field.Text()).U32(static_cast<uint32_t>(outcome.Field.Mark()));
  PutVerdict(record, outcome.Verdict);
}

ValidationOutcome GetOutcome(RecordReader& record) {
  ValidationOutcome outcome;
  const bool hasText = record.U32() != 0;
  std::string text = record.Str();
  if (hasText) outcome.Field.SetText(std::move(text));
  const uint32_t mark = record.U32();
  if (mark > static_cast<uint32_t>(FieldMark::Wrong)) throw EFailure("a validation record holds an unknown field mark");
  outcome.Field.SetMark(static_cast<FieldMark>(mark));
  outcome.Verdict = GetVerdict(record);
  return outcome;
}

void PutTimedRow(RecordWriter& record, const TimedRow& row) {
  record.Str(row.Address).U32(row.Timed ? 1 : 0).F64(row.Figure).I32(row.Last);
  record.U32(static_cast<uint32_t>(row.Points.size()));
  for (double point : row.Points) record.F64(point);
  record.Str(row.Failure);
}

TimedRow GetTimedRow(RecordReader& record) {
  TimedRow row;
  row.Address = record.Str();
  const uint32_t timed = record.U32();
  if (timed > 1) throw EFailure("a timing record holds an unknown timed flag");
  row.Timed = timed == 1;
  row.Figure = record.F64();
  row.Last = record.I32();
  const uint32_t count = record.U32();
  if (count > static_cast<uint32_t>(BenchmarkStringCount))
    throw EFailure("a timing record holds " + std::to_string(count) + " string figures, more than there are strings");
  row.Points.resize(count);
  for (double& point : row.Points) point = record.F64();
  row.Failure = record.Str();
  return row;
}
