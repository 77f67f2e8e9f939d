#pragma once
// What every command that exports does with its document once the records
// of its rows are in it: the machine it ran on described, and the files the
// user asked for written, each failure said with the file's name. The rows'
// records become the document's runs and failures in the layers that make
// them (benchmark/TimingExport.h, validation/VerdictExport.h).
#include <cstdio>
#include <string>

#include "report/Export.h"

// The export files a command was asked for; empty: none.
struct ExportTargets {
  std::string Json;
  std::string Csv;
  bool Counts = false;  // --counts: the CSV export gets NAME-counts.csv too
  bool Any() const { return !Json.empty() || !Csv.empty(); }
};

// The processor identification, its measured clock and the tool's version,
// into the document (the clock is left out when it cannot be measured).
void DescribeMachine(ExportDocument& document);

// Writes the document to every target; a file that cannot be written is
// said on `err` with its name. False when any could not be written.
bool WriteExports(const ExportDocument& document, const ExportTargets& targets, std::FILE* err);
