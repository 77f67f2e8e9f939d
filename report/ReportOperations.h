#pragma once
// Operations on the report pane. A report line is "name TAB alignment TAB
// value" or "name TAB verdict"; everything here reads a line by its text
// alone: the name is what stands before the first TAB, the value text what
// stands after the last one.
#include <string>

#include "app/FormControls.h"

// Text before the first TAB (the whole line when it has none).
std::string LineName(const std::string& line);
// Text after the last TAB (the whole line when it has none).
std::string LineValueText(const std::string& line);

// Orders the pane ascending by the number in each line's value text, with
// bubble passes that keep equal numbers in their order. The numbers are
// converted anew on every comparison; a value text that is no number raises
// EConvertError naming it, and the exchanges made up to then stay made.
void SortReport(TReportPane& pane);

// Keeps the first line of every name where it stands and removes the later
// lines with the same name (exact, case-sensitive); the rest keep their order.
void RemoveRepeatedNames(TReportPane& pane);
