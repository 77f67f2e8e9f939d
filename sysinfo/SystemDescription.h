#pragma once
// The texts that describe the machine and the build of the tool: window
// caption, report file names and report headers are made from them. Every
// text is built anew on request; only the clock measurement is kept.
#include <cstdint>
#include <string>

#include "platform/OsVersion.h"
#include "platform/VersionBlock.h"
#include "sysinfo/ProcessorIdentification.h"

// ---- the texts the rest of the tool uses --------------------------------

// Identification, brand or model name, measured clock and processor counts.
std::string CpuDescriptionText();
// Operating system name, version numbers and service-pack / distribution text.
std::string OsDescriptionText();
// Vendor name of CurrentCpu and its MMX/SSE/SSE2/SSE3 flags.
std::string FeatureText();
// major.minor.release of the running executable's version block; 0.0.0 without one.
std::string ToolVersionText();
// The compiler that built the tool, as one word.
std::string CompilerText();
// The code-generation switches: "R- Q- O+".
std::string CompilerSettingsText();
// The target part of the report file names: the target name alone for the
// processor designs (index 5 and above), else target_vendor_Ffamily_Mmodel.
std::string TargetFileTag();

// ---- the pieces, exposed for tests and charpos-cpuinfo ------------------

std::string FeatureText(const CpuInfo& cpu);
std::string TargetFileTag(CpuTarget target, const CpuInfo& cpu);

// The identification part of the CPU text (vendor, type, family, model,
// stepping, brand or model name), without clock and counts. Queries the
// active CPUID source.
std::string CpuIdentificationText();
// Name from the model tables, or empty.
std::string CpuModelName(const std::string& vendorText, uint32_t family, uint32_t model);
// Brand text of the three brand leaves: up to the first NUL, leading blanks and
// control characters removed.
std::string BrandText(const CpuidRegisters& b2, const CpuidRegisters& b3, const CpuidRegisters& b4);

struct ProcessorCounts {
  uint32_t LogicalProcessors = 0;
  uint32_t ThreadsPerCore = 1;
  uint32_t CoresPerPackage = 1;
};

// The number of processors this process may run on.
uint32_t SystemProcessorCount();
// Starts one thread pinned to each of the first LogicalProcessors processors
// this process may run on (the i-th thread to the i-th of them), each reading
// its initial APIC identifier; true when one of them is odd. Raises EOSError
// when a thread cannot be created, pinned or started, or when not all have
// ended within 1000 ms.
bool AnyOddApicId(const ProcessorCounts& counts);

using ApicCheck = bool (*)(const ProcessorCounts&);
ProcessorCounts CountAmdProcessors(uint32_t logicalProcessors, ApicCheck anyOdd = AnyOddApicId);
ProcessorCounts CountOtherProcessors(uint32_t logicalProcessors, ApicCheck anyOdd = AnyOddApicId);
ProcessorCounts CountAmdProcessors();
ProcessorCounts CountOtherProcessors();
// ", n logical CPUs", ", n CPU cores", ", n physical CPUs" as the counts say.
std::string ProcessorCountSuffix(const ProcessorCounts& counts);

// The time-stamp counter.
uint64_t ReadTimeStampCounter();
// The time-stamp counter's rate in Hz, measured once (0.75 s) and then kept.
double CpuClockHz();
// "%s, %.1f MHz%s" with the locale's decimal separator.
std::string FormatCpuDescription(const std::string& identification, double mhz, const std::string& suffix);

// The OS row of the texts, from the record ReadOsVersion gives (platform/OsVersion.h).
std::string OsDescriptionText(const OsVersionRecord& record);
