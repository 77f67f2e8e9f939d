#pragma once
// Max Spread: Repeat Bench for every candidate on a cleared pane, keeping
// the largest run spread the window showed. It stands above both the
// benchmark commands and the spread fields and uses each; neither calls it.
#include <string>

struct BenchmarkControls;

// What MaxSpreadBenchPercentageEdit holds after a candidate whose run
// spread field shows `shown`, when it held `kept`: `shown` when its number is
// the larger, else `kept` (the texts as displayed, compared as numbers).
// Unguarded on purpose: a text that holds no number raises the conversion
// error that names it.
std::string LargerSpreadText(const std::string& shown, const std::string& kept);

// Max Spread: "0" into MaxSpreadBenchPercentageEdit, then for every row of
// the list in order the pane cleared, the row selected, Repeat Bench, and
// the larger spread kept (LargerSpreadText).
void MaxSpreadOverCandidates(const BenchmarkControls& controls);
