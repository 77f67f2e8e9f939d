/*
 * Flags a measured call time shorter than its instruction count allows at the given clock.
 */
#include "counts/CrossCheck.h"

double LeastNanosecondsPerCall(double instructionsPerCall, double clockMHz) {
  // 3000 MHz is 3 cycles per nanosecond.
  const double instructionsPerNanosecond = MostInstructionsPerCycle * BoostHeadroom * clockMHz / 1000.0;
  return instructionsPerCall / instructionsPerNanosecond;
}

std::string FigureBelowInstructions(double instructionsPerCall, double nsPerCall, double clockMHz) {
  // The negated tests turn away NaN too.
  if (!(clockMHz > 0) || !(nsPerCall > 0) || !(instructionsPerCall > 0)) return {};
  return nsPerCall < LeastNanosecondsPerCall(instructionsPerCall, clockMHz) ? FigureBelowInstructionsText : "";
}
