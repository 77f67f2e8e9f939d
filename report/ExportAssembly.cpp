#include "report/ExportAssembly.h"

#include <exception>

#include "report/ReportFiles.h"
#include "sysinfo/SystemDescription.h"

void DescribeMachine(ExportDocument& document) {
  try {
    document.ToolVersion = ToolVersionText();
    document.CpuText = CpuIdentificationText();
    const double hz = CpuClockHz();
    if (hz > 0) document.MeasuredClockMHz = hz / 1e6;
    // So that an export handed in without its report file is placed on its
    // target and machine all the same.
    document.TargetTag = TargetFileTag();
    document.MachineLine = ReportHeaderLine2(OsDescriptionText(), CpuDescriptionText(), FeatureText());
  } catch (const std::exception&) {
    // The export describes the run; what cannot be read stays empty.
  }
}

bool WriteExports(const ExportDocument& document, const ExportTargets& targets, std::FILE* err) {
  bool written = true;
  const auto attempt = [&](const std::string& path, void (*write)(const ExportDocument&, const std::string&)) {
    if (path.empty()) return;
    try {
      write(document, path);
    } catch (const std::exception& e) {
      std::fprintf(err, "charpos: %s\n", e.what());
      std::fflush(err);
      written = false;
    }
  };
  attempt(targets.Json, WriteExportJson);
  attempt(targets.Csv, WriteExportCsv);
  return written;
}
