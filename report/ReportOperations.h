#pragma once
// Operations on the report pane: the ordering and Clean. Both work on
// whatever the pane shows -- lines of earlier runs, of Repeat Bench, of a
// single Validate, a user's edits -- so they read each line by its text,
// through report/PaneText.h, which says why.
#include <string>

#include "controls/FormControls.h"
#include "report/PaneText.h"

// Orders the pane ascending by the number in each line's value text, with
// bubble passes that keep equal numbers in their order. The numbers are
// converted anew on every comparison; a value text that is no number raises
// EConvertError naming it, and the exchanges made up to then stay made.
void SortReport(TReportPane& pane);

// Keeps the first line of every name where it stands and removes the later
// lines with the same name (exact, case-sensitive); the rest keep their order.
void RemoveRepeatedNames(TReportPane& pane);
