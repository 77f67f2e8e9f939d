/*
 * Turns results into records and back, in Put and Get pairs. The fields carry no names, so each
 * Get must read them in exactly the order and width its Put wrote; a change to one side needs the
 * same change to the other. Larger results nest smaller ones: an outcome holds a verdict, which
 * holds an optional mismatch. Counts, marks and string numbers are checked on reading, and a bad
 * one raises EFailure.
 */
#include "runner/VerdictRecords.h"

#include "benchmark/BenchmarkStrings.h"

void PutLoaded(RecordWriter& record, const std::vector<LoadedRowPlace>& rows) {
  record.U32(static_cast<uint32_t>(rows.size()));
  for (const LoadedRowPlace& row : rows) record.Str(row.Name).U32(row.Address);
}

std::vector<LoadedRowPlace> GetLoaded(RecordReader& record) {
  // A row is at least its name's length and its address.
  std::vector<LoadedRowPlace> rows(record.Count(2 * sizeof(uint32_t)));
  for (LoadedRowPlace& row : rows) {
    row.Name = record.Str();
    row.Address = record.U32();
  }
  return rows;
}

void PutMismatch(RecordWriter& record, const std::optional<ProbeMismatch>& mismatch) {
  // An absent mismatch is this one zero and nothing more, so GetMismatch must return right after
  // the flag or it would eat the verdict's next field.
  record.U32(mismatch ? 1 : 0);
  if (!mismatch) return;
  const ProbeMismatch& m = *mismatch;
  record.U32(m.NullString ? 1 : 0).I32(m.Length).Str(m.Head).U32(static_cast<uint32_t>(m.Positions.size()));
  for (int32_t position : m.Positions) record.I32(position);
  // Occurrences travels as a field of its own; it is not worked out from the number of positions,
  // and the reader must not assume that the two agree.
  record.I32(m.Occurrences).U32(m.Character).I32(m.Returned).I32(m.Expected).I32(m.StringNumber);
}

std::optional<ProbeMismatch> GetMismatch(RecordReader& record) {
  if (!record.Flag()) return std::nullopt;
  ProbeMismatch m;
  m.NullString = record.Flag();
  m.Length = record.I32();
  m.Head = record.Str();
  m.Positions.resize(record.Count(sizeof(int32_t)));
  for (int32_t& position : m.Positions) position = record.I32();
  m.Occurrences = record.I32();
  // The character was widened to 32 bits for the record; the cast keeps the low eight.
  m.Character = static_cast<uint8_t>(record.U32());
  m.Returned = record.I32();
  m.Expected = record.I32();
  m.StringNumber = record.I32();
  return m;
}

void PutVerdict(RecordWriter& record, const ValidationVerdict& verdict) {
  record.U32(verdict.Passed ? 1 : 0).I32(verdict.Test).Str(verdict.FieldText);
  // The mismatch varies in length and sits in the middle of the verdict, so Fault, Hint and
  // StrictFailure are found only if it is read to its exact end.
  PutMismatch(record, verdict.Mismatch);
  record.Str(verdict.Fault).Str(verdict.Hint).Str(verdict.StrictFailure);
}

ValidationVerdict GetVerdict(RecordReader& record) {
  ValidationVerdict verdict;
  verdict.Passed = record.Flag();
  verdict.Test = record.I32();
  verdict.FieldText = record.Str();
  verdict.Mismatch = GetMismatch(record);
  verdict.Fault = record.Str();
  verdict.Hint = record.Str();
  verdict.StrictFailure = record.Str();
  return verdict;
}

void PutOutcome(RecordWriter& record, const ValidationOutcome& outcome) {
  // The flag keeps a field that was given an empty text apart from one that has none. The text is
  // written in both cases, so the layout stays the same.
  record.U32(outcome.Field.HasText() ? 1 : 0).Str(outcome.Field.Text()).U32(static_cast<uint32_t>(outcome.Field.Mark()));
  PutVerdict(record, outcome.Verdict);
}

ValidationOutcome GetOutcome(RecordReader& record) {
  ValidationOutcome outcome;
  const bool hasText = record.Flag();
  std::string text = record.Str();
  // The text has been read by now even when the flag is off, which leaves the reader at the mark.
  if (hasText) outcome.Field.SetText(std::move(text));
  const uint32_t mark = record.U32();
  // Checked before the cast, so that no number above the highest accepted mark becomes a
  // FieldMark.
  if (mark > static_cast<uint32_t>(FieldMark::Wrong)) throw EFailure("a validation record holds an unknown field mark");
  outcome.Field.SetMark(static_cast<FieldMark>(mark));
  outcome.Verdict = GetVerdict(record);
  return outcome;
}

namespace {

// The strings' figures of a run: a count, then the figures, at most one per
// benchmark string.
void PutStringFigures(RecordWriter& record, const std::vector<double>& points) {
  record.U32(static_cast<uint32_t>(points.size()));
  for (double point : points) record.F64(point);
}

std::vector<double> GetStringFigures(RecordReader& record, const std::string& what) {
  const uint32_t count = record.U32();
  // The bound comes before the vector is sized: a broken count of 4294967295 would otherwise ask
  // for about 32 GiB. Fewer figures than strings, even none, are accepted.
  if (count > static_cast<uint32_t>(BenchmarkStringCount))
    throw EFailure(what + " holds " + std::to_string(count) + " string figures, more than there are strings");
  std::vector<double> points(count);
  for (double& point : points) point = record.F64();
  return points;
}

}  // namespace

void PutTimedRow(RecordWriter& record, const TimedRow& row) {
  record.Str(row.Address).U32(row.Timed ? 1 : 0).F64(row.Figure).I32(row.Last);
  PutStringFigures(record, row.Points);
  record.Str(row.Failure);
}

TimedRow GetTimedRow(RecordReader& record) {
  TimedRow row;
  row.Address = record.Str();
  const uint32_t timed = record.U32();
  // Just 0 and 1 are accepted; another value suggests the fields are out of step.
  if (timed > 1) throw EFailure("a timing record holds an unknown timed flag");
  row.Timed = timed == 1;
  row.Figure = record.F64();
  row.Last = record.I32();
  row.Points = GetStringFigures(record, "a timing record");
  row.Failure = record.Str();
  return row;
}

void PutStringTimed(RecordWriter& record, const StringFigure& point) {
  record.U32(static_cast<uint32_t>(point.Number)).F64(point.Figure);
}

StringFigure GetStringTimed(RecordReader& record) {
  StringFigure point;
  const uint32_t number = record.U32();
  // String numbers start at 1. A negative number put into the record arrives as a huge one, -1 as
  // 4294967295, and is refused by the upper bound.
  if (number < 1 || number > static_cast<uint32_t>(BenchmarkStringCount))
    throw EFailure("a string's figure names string " + std::to_string(number) + ", which there is not");
  point.Number = static_cast<int>(number);
  point.Figure = record.F64();
  return point;
}

void PutChecked(RecordWriter& record, const StrictCheckResult& result) {
  record.U32(result.Passed ? 1 : 0).U32(result.Probes).Str(result.Failure);
}

StrictCheckResult GetChecked(RecordReader& record) {
  StrictCheckResult result;
  result.Passed = record.Flag();
  result.Probes = record.U32();
  result.Failure = record.Str();
  return result;
}

void PutStableTimed(RecordWriter& record, const StableFigure& figure) {
  record.F64(figure.Total).U32(static_cast<uint32_t>(figure.Passes)).U32(static_cast<uint32_t>(figure.Stretches));
  // Unlike a mismatch, an unknown error still sends its value, as 0, behind a flag of 0. The
  // layout stays fixed, and an error that really is 0 stays distinct from an unknown one.
  record.U32(figure.ErrorPercent ? 1 : 0).F64(figure.ErrorPercent.value_or(0)).U32(figure.Settled ? 1 : 0);
  record.F64(figure.Seconds).U32(static_cast<uint32_t>(figure.Budgets));
  PutStringFigures(record, figure.Points);
  record.U32(figure.ReferenceNs ? 1 : 0).F64(figure.ReferenceNs.value_or(0));
}

StableFigure GetStableTimed(RecordReader& record) {
  StableFigure figure;
  figure.Total = record.F64();
  figure.Passes = static_cast<int>(record.U32());
  figure.Stretches = static_cast<int>(record.U32());
  const bool known = record.Flag();
  const double error = record.F64();
  // The placeholder 0 is read to move past it, then dropped, so ErrorPercent stays empty.
  if (known) figure.ErrorPercent = error;
  figure.Settled = record.Flag();
  figure.Seconds = record.F64();
  figure.Budgets = static_cast<int>(record.U32());
  figure.Points = GetStringFigures(record, "a steadier figure's record");
  // RawTotal is not in the record: the receiving side gets Total in its place, whatever the
  // sender's RawTotal held.
  figure.RawTotal = figure.Total;
  const bool referenceKnown = record.Flag();
  const double referenceNs = record.F64();
  if (referenceKnown) figure.ReferenceNs = referenceNs;
  return figure;
}
