// charpos-cpuinfo: what the tool makes of a processor. Without an argument it
// identifies this machine; with a dump file of CPUID answers it replays them.
#include <cstdio>
#include <exception>
#include <string>

#include "sysinfo/CpuidReplay.h"
#include "sysinfo/SystemDescription.h"
#include "sysinfo/ProcessorIdentification.h"

namespace {

std::string FeatureNames(const CpuFeatures& features) {
  std::string names;
  for (int bit = 0; bit < CpuFeatureCount; ++bit) {
    if (!features.Has(static_cast<CpuFeature>(bit))) continue;
    if (!names.empty()) names += ' ';
    names += CpuFeatureNames[bit];
  }
  return names;
}

void Print(const CpuInfo& cpu, CpuTarget target) {
  std::printf("Vendor: %s (%d)\n", VendorNames[cpu.Vendor < VendorCount ? cpu.Vendor : 0], cpu.Vendor);
  std::printf("Signature: 0x%08X\n", cpu.Signature);
  std::printf("Family: %u\n", cpu.Family);
  std::printf("Model: %u\n", cpu.Model);
  std::printf("BaseModel: %u\n", cpu.BaseModel);
  std::printf("L1CodeKB: %u\n", cpu.L1CodeKB);
  std::printf("L1DataKB: %u\n", cpu.L1DataKB);
  std::printf("L2KB: %u\n", cpu.L2KB);
  std::printf("L3KB: %u\n", cpu.L3KB);
  std::printf("Features: %s\n", FeatureNames(cpu.Features).c_str());
  std::printf("Target: %s (%d)\n", TargetNames[target < TargetCount ? target : 0], target);
  std::printf("FeatureText: %s\n", FeatureText(cpu).c_str());
  std::printf("FileTag: %s\n", TargetFileTag(target, cpu).c_str());
  std::printf("Identification: %s\n", CpuIdentificationText().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
    // Asked for, the text goes to standard output; after a wrong command line,
    // to standard error.
    std::fprintf(argc > 2 ? stderr : stdout,
                 "usage: charpos-cpuinfo [DUMPFILE]\n"
                 "Prints what the CharPos tool makes of this processor, or of the CPUID answers in\n"
                 "DUMPFILE: one line per answer, \"leaf LLLLLLLL eax=XXXXXXXX ebx=XXXXXXXX ecx=XXXXXXXX "
                 "edx=XXXXXXXX\"\n(hexadecimal), '#' starts a comment.\n");
    return argc > 2 ? 2 : 0;
  }
  try {
    if (argc == 1) {
      InitializeProcessorIdentification();
      Print(CurrentCpu, CurrentTarget);
    } else {
      ReplayCpuidSource replay = ReplayCpuidSource::FromFile(argv[1]);
      // Everything starts from leaf 0 (highest leaf, vendor): without it the
      // replay would print a processor of zeros.
      if (!replay.HasAnswer(0)) {
        throw ECpuidDumpError(std::string(argv[1]) + ": no answer for leaf 0, where identification starts");
      }
      const CpuInfo cpu = IdentifyProcessor(replay);
      // The texts ask their own questions: they must get the recorded answers too.
      CpuidSourceScope scope(replay);
      Print(cpu, ClassifyTarget(cpu));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "charpos-cpuinfo: %s\n", e.what());
    return 2;
  }
  return 0;
}
