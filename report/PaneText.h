#pragma once
// Reading the report pane by its text: the one place that does.
//
// What the window does with the pane's lines is defined on what the pane
// shows, not on what the runs gave: lines of earlier runs, of Repeat Bench
// and of a single Validate stand beside those of the last run, a user may
// have edited them, and Clean may have taken some away. The spread figures
// (app/SpreadFields.cpp), the ordering and Clean (report/ReportOperations.h)
// therefore read each line's fields back from its text, and Save, Print and
// the report files take the lines whole, as they stand. Everything else --
// the commands without a window, progress lines, exports -- is built from the
// runs' records (benchmark/RowTiming.h, validation/ValidationOutcome.h) and
// never reads the pane.
//
// A line's fields, whatever made it, are read as report/ReportLine.h reads
// them (LineName, LineValueText, ParseReportLine).
#include <string>
#include <vector>

#include "controls/FormControls.h"
#include "report/ReportLine.h"

// What a spread compares of a line: at most the first 5 characters of its
// value text (a figure of 12345.67 is compared as 12345).
std::string SpreadValueText(const std::string& line);

// Whether two lines' names are copies of one algorithm for the alignment
// spread: both end in a copy letter a..d and agree in all but their last two
// characters (the underscore and the copy letter); an empty name is no copy.
bool AreAlignmentCopies(const std::string& upperName, const std::string& lowerName);

// What the ordering sorts a line by: the number in its value text. A value
// text that is no number raises EConvertError naming it.
double OrderingValue(const std::string& line);

// Whether two lines have the same name (exact, case-sensitive): Clean's test
// of a later line repeating an earlier one, and the run spread's pairs.
bool SameLineName(const std::string& earlier, const std::string& later);

// What Save, Print and the report files take: the pane's lines whole, in
// pane order, as they stand.
const std::vector<std::string>& PaneLines(const TReportPane& pane);
// The same as one text, each line ended by CR LF (what Print prints).
std::string PaneText(const TReportPane& pane);
