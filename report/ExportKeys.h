#pragma once
// The names of the JSON export's fields, one table for the writer
// (Export.cpp), the readers of exports (the standings) and the tests, so
// that a field is named once. Each object's names stand in the order the
// writer writes them, and `All` lists them so; the CSV files use the same
// names where they carry the same field.
namespace DocumentKey {
inline constexpr char Command[] = "command";
inline constexpr char Interrupted[] = "interrupted";
inline constexpr char ToolVersion[] = "tool_version";
inline constexpr char Target[] = "target";
inline constexpr char Machine[] = "machine";
inline constexpr char Environment[] = "environment";
inline constexpr char CountMethod[] = "count_method";
inline constexpr char Lines[] = "lines";
inline constexpr char Candidates[] = "candidates";
inline constexpr char Comparison[] = "comparison";
inline constexpr const char* All[] = {Command,     Interrupted, ToolVersion, Target,     Machine,
                                      Environment, CountMethod, Lines,       Candidates, Comparison};
}  // namespace DocumentKey

// The machine a run ran on: the document's "environment".
namespace MachineKey {
inline constexpr char Cpu[] = "cpu";
inline constexpr char MeasuredClockMhz[] = "measured_clock_mhz";
inline constexpr char ProcessorsAllowed[] = "processors_allowed";
inline constexpr char ProcessorUsed[] = "processor_used";
inline constexpr char NiceBefore[] = "nice_before";
inline constexpr char NiceAsked[] = "nice_asked";
inline constexpr char NiceObtained[] = "nice_obtained";
inline constexpr char PriorityRaised[] = "priority_raised";
inline constexpr char StealSeconds[] = "steal_seconds";
inline constexpr char Kernel[] = "kernel";
inline constexpr char Distribution[] = "distribution";
inline constexpr const char* All[] = {Cpu,          MeasuredClockMhz, ProcessorsAllowed, ProcessorUsed,
                                      NiceBefore,   NiceAsked,        NiceObtained,      PriorityRaised,
                                      StealSeconds, Kernel,           Distribution};
}  // namespace MachineKey

// One candidate's row: an element of "candidates".
namespace RowKey {
inline constexpr char Name[] = "name";
inline constexpr char Alignment[] = "alignment";
inline constexpr char Verdict[] = "verdict";
inline constexpr char Failure[] = "failure";
inline constexpr char TimesBest[] = "times_best";
inline constexpr char Runs[] = "runs";
inline constexpr char Counts[] = "counts";
inline constexpr const char* All[] = {Name, Alignment, Verdict, Failure, TimesBest, Runs, Counts};
}  // namespace RowKey

// One run of a candidate: an element of its "runs".
namespace RunKey {
inline constexpr char Value[] = "value";
inline constexpr char Stable[] = "stable";
inline constexpr char StableErrPct[] = "stable_err_pct";
inline constexpr char Settled[] = "settled";
inline constexpr char NsPerCall[] = "ns_per_call";
inline constexpr char ValuePoints[] = "value_points";
inline constexpr char StablePoints[] = "stable_points";
inline constexpr char FigureMethod[] = "figure_method";
inline constexpr char StableMethods[] = "stable_methods";
inline constexpr const char* All[] = {Value,       Stable,       StableErrPct, Settled,      NsPerCall,
                                      ValuePoints, StablePoints, FigureMethod, StableMethods};
}  // namespace RunKey

// A row's "failure".
namespace FailureKey {
inline constexpr char Test[] = "test";
inline constexpr char Covers[] = "covers";
inline constexpr char Text[] = "text";
inline constexpr char StringNumber[] = "string_number";
inline constexpr char Length[] = "length";
inline constexpr char Positions[] = "positions";
inline constexpr char Character[] = "character";
inline constexpr char Returned[] = "returned";
inline constexpr char Expected[] = "expected";
inline constexpr char Reason[] = "reason";
inline constexpr const char* All[] = {Test,      Covers,   Text,     StringNumber, Length,
                                      Positions, Character, Returned, Expected,     Reason};
}  // namespace FailureKey

// A row's "counts".
namespace CountsKey {
inline constexpr char Method[] = "method";
inline constexpr char Value[] = "value";
inline constexpr char InstrPerCall[] = "instr_per_call";
inline constexpr char BranchesPerCall[] = "branches_per_call";
inline constexpr char InstructionsT[] = "instructions_t";
inline constexpr char InstructionsX[] = "instructions_x";
inline constexpr char BranchesT[] = "branches_t";
inline constexpr char BranchesX[] = "branches_x";
inline constexpr char Reason[] = "reason";
inline constexpr char Flag[] = "flag";
inline constexpr const char* All[] = {Method,        Value,     InstrPerCall, BranchesPerCall, InstructionsT,
                                      InstructionsX, BranchesT, BranchesX,    Reason,          Flag};
}  // namespace CountsKey

// The document's "comparison" of --compare.
namespace ComparisonKey {
inline constexpr char A[] = "a";
inline constexpr char B[] = "b";
inline constexpr char Rounds[] = "rounds";
inline constexpr char Ratio[] = "ratio";
inline constexpr char CiLow[] = "ci_low";
inline constexpr char CiHigh[] = "ci_high";
inline constexpr char Verdict[] = "verdict";
inline constexpr const char* All[] = {A, B, Rounds, Ratio, CiLow, CiHigh, Verdict};
}  // namespace ComparisonKey
