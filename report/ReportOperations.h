#pragma once
// Operations on the report pane. Everything here reads a line by its text
// alone (LineName, LineValueText in ReportLine.h), and must: the ordering and
// Clean work on whatever the pane shows -- lines of earlier runs, of Repeat
// Bench, of a single Validate -- not on the records of one run.
#include <string>

#include "controls/FormControls.h"
#include "report/ReportLine.h"

// Orders the pane ascending by the number in each line's value text, with
// bubble passes that keep equal numbers in their order. The numbers are
// converted anew on every comparison; a value text that is no number raises
// EConvertError naming it, and the exchanges made up to then stay made.
void SortReport(TReportPane& pane);

// Keeps the first line of every name where it stands and removes the later
// lines with the same name (exact, case-sensitive); the rest keep their order.
void RemoveRepeatedNames(TReportPane& pane);
