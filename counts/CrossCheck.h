#pragma once
// The cross-check of a timed figure against the row's counts: no processor
// retires more than a handful of instructions per clock cycle, so a call of
// N instructions cannot take less than N / (width x clock). A figure below
// that was mis-timed, or the routine did less in the timing than it does
// when counted.
//
// The bound is meant never to flag an honest figure: 8 instructions per
// cycle (the widest retirement of current x86 cores is 8 per cycle) at 1.5
// times the measured clock (the measured clock is the time-stamp counter's,
// and boost clocks of current processors stay below 1.5 times it).
#include <string>

constexpr double MostInstructionsPerCycle = 8;
constexpr double BoostHeadroom = 1.5;

// The flag's words.
constexpr const char* FigureBelowInstructionsText = "figure below what its instructions allow";

// The least nanoseconds a call of `instructionsPerCall` instructions can
// take at `clockMHz`.
double LeastNanosecondsPerCall(double instructionsPerCall, double clockMHz);

// The flag's words when `nsPerCall` is below that least time, else empty;
// empty as well when the clock or the time is not known (0 or less).
std::string FigureBelowInstructions(double instructionsPerCall, double nsPerCall, double clockMHz);
