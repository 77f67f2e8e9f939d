#include "sysinfo/SystemDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/Failure.h"
#include "platform/FixedTexts.h"
#include "platform/MonotonicClock.h"
#include "platform/ProcessorThreads.h"
#include "platform/ProgramPath.h"
#include "platform/VersionBlock.h"
#include "sysinfo/CpuidDecoding.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

// ---- the version block --------------------------------------------------------
//
// The executable carries its file version in a section of its own, so that it
// can be read back from the file on disk like a version resource. The record
// sits in this file because the texts below always link it in.

#ifndef CHARPOS_VERSION_MAJOR
#define CHARPOS_VERSION_MAJOR 0
#define CHARPOS_VERSION_MINOR 0
#define CHARPOS_VERSION_PATCH 0
#define CHARPOS_VERSION_BUILD 0
#endif

// `used`: it must be in every executable that asks for its version, which
// reads it back from the program's own memory (the section is loaded with
// the program), so that no /proc is needed to find the file.
__attribute__((section(CHARPOS_VERSION_SECTION), used, aligned(4))) const VersionRecord ToolVersionRecord = {
    {'C', 'h', 'a', 'r', 'P', 'o', 's', 'F', 'i', 'l', 'e', 'V', 'e', 'r', '1', '\0'},
    CHARPOS_VERSION_MAJOR,
    CHARPOS_VERSION_MINOR,
    CHARPOS_VERSION_PATCH,
    CHARPOS_VERSION_BUILD,
};

double cachedClockHz = 0;
bool clockMeasured = false;

int64_t Counter() {
  int64_t ticks;
  if (!ReadMonotonicTicks(ticks)) RaiseOSError(errno, ClockReadCallName);
  return ticks;
}

const char* const IntelFamily4[16] = {"Intel 486 DX",     "Intel 486 DX",   "Intel 486 SX",    "Intel 486 DX/2",
                                      "Intel 486 SL",     "Intel 486 SX/2", nullptr,           "Intel 486 DX/2-WB",
                                      "Intel 486 DX/4",   "Intel 486 DX/4-WB"};
const char* const IntelFamily5[16] = {"Intel Pentium", "Intel Pentium", "Intel Pentium", nullptr, "Intel Pentium MMX",
                                      nullptr, nullptr, "Intel Mobile Pentium", "Intel Mobile Pentium MMX"};
const char* const IntelFamily6[16] = {nullptr,
                                      "Intel Pentium Pro",
                                      nullptr,
                                      "Intel Pentium II [Klamath]",
                                      nullptr,
                                      "Intel Pentium II [Deschutes]",
                                      "Intel Celeron [Mendocino]",
                                      "Intel Pentium III [Katmai]",
                                      "Intel Pentium III [Coppermine]",
                                      "Intel Pentium M [Banias]",
                                      "Intel Pentium III Xeon",
                                      "Intel Pentium III",
                                      nullptr,
                                      "Intel Pentium M [Dothan]"};
const char* const IntelFamily15[16] = {"Pentium 4 [Willamette]", "Pentium 4 [Willamette]", "Pentium 4 [Northwood]",
                                       "Pentium 4 [Prescott]", "Pentium 4 [Prescott]"};
const char* const AmdFamily4[16] = {nullptr, nullptr, nullptr, "AMD 486 DX/2", nullptr, nullptr, nullptr,
                                    "AMD 486 DX/2-WB", "AMD 486 DX/4", "AMD 486 DX/4-WB", nullptr, nullptr,
                                    nullptr, nullptr, "AMD Am5x86-WT", "AMD Am5x86-WB"};
const char* const AmdFamily5[16] = {"AMD K5/SSA5", "AMD K5",   "AMD K5",   "AMD K5",   nullptr,
                                    nullptr,       "AMD K6",   "AMD K6",   "AMD K6-2", "AMD K6-3",
                                    nullptr,       nullptr,    nullptr,    "AMD K6-2+ / K6-III+"};
const char* const AmdFamily6[16] = {"AMD Athlon",
                                    "AMD Athlon",
                                    "AMD Athlon",
                                    "AMD Duron",
                                    "AMD Athlon [Thunderbird]",
                                    nullptr,
                                    "AMD Athlon [Palamino]",
                                    "AMD Duron [Morgan]",
                                    "AMD Athlon [Thoroughbred]",
                                    nullptr,
                                    "AMD Athlon [Barton]"};
const char* const AmdFamily15[16] = {nullptr, nullptr, nullptr, nullptr, "AMD Athlon 64", "AMD Athlon 64 FX / Opteron"};

const char* const* ModelTable(const std::string& vendorText, uint32_t family) {
  if (vendorText == "GenuineIntel") {
    switch (family) {
      case 4: return IntelFamily4;
      case 5: return IntelFamily5;
      case 6: return IntelFamily6;
      case 15: return IntelFamily15;
    }
  } else if (vendorText == "AuthenticAMD") {
    switch (family) {
      case 4: return AmdFamily4;
      case 5: return AmdFamily5;
      case 6: return AmdFamily6;
      case 15: return AmdFamily15;
    }
  }
  return nullptr;
}

std::string CString(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return std::string(text, n);
}

}  // namespace

// ---- clock ---------------------------------------------------------------------

uint64_t ReadTimeStampCounter() {
  uint32_t low, high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<uint64_t>(high) << 32) | low;
}

double CpuClockHz() {
  if (clockMeasured) return cachedClockHz;
  int64_t f;
  if (!MonotonicTicksPerSecond(f)) RaiseOSError(errno, ClockRateCallName);
  const int64_t t0 = Counter();
  // Half a second of warming up, so that the processor has left any idle clock.
  while (Counter() < t0 + f / 2) {
  }
  const int64_t t1 = Counter();
  const uint64_t c1 = ReadTimeStampCounter();
  int64_t t2;
  do {
    t2 = Counter();
  } while (t2 < t1 + f / 4);
  const uint64_t c2 = ReadTimeStampCounter();
  int64_t product;
  if (!__builtin_mul_overflow(static_cast<int64_t>(c2 - c1), f, &product)) {
    cachedClockHz = static_cast<double>(product) / static_cast<double>(t2 - t1);
  } else {
    // Only after a very long stall between the two readings; the rate is
    // still right when taken in floating point.
    cachedClockHz = static_cast<double>(c2 - c1) * static_cast<double>(f) / static_cast<double>(t2 - t1);
  }
  clockMeasured = true;
  return cachedClockHz;
}

// ---- processor counts ------------------------------------------------------------

uint32_t SystemProcessorCount() { return static_cast<uint32_t>(AllowedProcessors().size()); }

namespace {

// Runs on each pinned thread: the initial APIC identifier of its processor.
uint32_t InitialApicId() { return cpuid::EbxInitialApicId.Of(QueryCpuid(1).Ebx); }

}  // namespace

bool AnyOddApicId(const ProcessorCounts& counts) {
  // 1000 ms for all of them together.
  for (uint32_t id : RunPinnedToEachProcessor(counts.LogicalProcessors, InitialApicId, 1000))
    if (id & 1u) return true;
  return false;
}

ProcessorCounts CountAmdProcessors(uint32_t logicalProcessors, ApicCheck anyOdd) {
  ProcessorCounts counts;
  counts.LogicalProcessors = logicalProcessors;
  const uint32_t maxStandard = QueryCpuid(0).Eax;
  if (maxStandard == 0) return counts;
  const CpuidRegisters leaf1 = QueryCpuid(1);
  if (!cpuid::EdxHtt.In(leaf1.Edx)) return counts;
  const uint32_t perPackage = cpuid::EbxLogicalProcessors.Of(leaf1.Ebx);
  if (perPackage == 0) return counts;
  if (QueryCpuid(0x80000000).Eax < 0x80000008) return counts;
  counts.CoresPerPackage = cpuid::Ext8EcxCoresLessOne.Of(QueryCpuid(0x80000008).Ecx) + 1;
  counts.ThreadsPerCore = std::max<uint32_t>(perPackage / counts.CoresPerPackage, 1);
  if (counts.ThreadsPerCore > 1 && !anyOdd(counts)) counts.ThreadsPerCore = 1;
  return counts;
}

ProcessorCounts CountOtherProcessors(uint32_t logicalProcessors, ApicCheck anyOdd) {
  ProcessorCounts counts;
  counts.LogicalProcessors = logicalProcessors;
  const uint32_t maxStandard = QueryCpuid(0).Eax;
  if (maxStandard >= 4) counts.CoresPerPackage = cpuid::Leaf4EaxCoresLessOne.Of(QueryCpuid(4).Eax) + 1;
  if (maxStandard == 0) return counts;
  const CpuidRegisters leaf1 = QueryCpuid(1);
  if (!cpuid::EdxHtt.In(leaf1.Edx)) return counts;
  const uint32_t perPackage = cpuid::EbxLogicalProcessors.Of(leaf1.Ebx);
  counts.ThreadsPerCore = std::max<uint32_t>(perPackage / counts.CoresPerPackage, 1);
  if (counts.ThreadsPerCore > 1 && !anyOdd(counts)) counts.ThreadsPerCore = 1;
  return counts;
}

ProcessorCounts CountAmdProcessors() { return CountAmdProcessors(SystemProcessorCount()); }
ProcessorCounts CountOtherProcessors() { return CountOtherProcessors(SystemProcessorCount()); }

std::string ProcessorCountSuffix(const ProcessorCounts& counts) {
  std::string suffix;
  if (counts.LogicalProcessors > 1) {
    const uint32_t threads = std::max<uint32_t>(counts.ThreadsPerCore, 1);
    const uint32_t cores = std::max<uint32_t>(counts.CoresPerPackage, 1);
    if (threads > 1) suffix += Format(", %u logical CPUs", counts.LogicalProcessors);
    if (cores > 1) suffix += Format(", %u CPU cores", counts.LogicalProcessors / threads);
    // A process allowed on fewer processors than one package has (taskset, a
    // container) still runs on one physical processor, not on none.
    suffix += Format(", %u physical CPUs", std::max<uint32_t>(counts.LogicalProcessors / (threads * cores), 1));
  }
  return suffix;
}

// ---- CPU text --------------------------------------------------------------------

std::string CpuModelName(const std::string& vendorText, uint32_t family, uint32_t model) {
  const char* const* table = ModelTable(vendorText, family);
  if (!table || model >= 16 || !table[model]) return {};
  return table[model];
}

std::string BrandText(const CpuidRegisters& b2, const CpuidRegisters& b3, const CpuidRegisters& b4) {
  std::string raw;
  for (const CpuidRegisters* r : {&b2, &b3, &b4})
    for (uint32_t reg : {r->Eax, r->Ebx, r->Ecx, r->Edx})
      for (int b = 0; b < 4; ++b) raw += static_cast<char>(reg >> (8 * b));
  raw = CString(raw.data(), raw.size());
  size_t start = 0;
  while (start < raw.size() && (static_cast<unsigned char>(raw[start]) <= ' ' || raw[start] == '\x7f')) ++start;
  return raw.substr(start);
}

std::string CpuIdentificationText() {
  const CpuidRegisters leaf0 = QueryCpuid(0);
  const std::string vendorText = VendorText(leaf0);
  std::string text;
  if (leaf0.Eax < 1) return text;
  const CpuSignature signature = CpuSignature::Decode(QueryCpuid(1).Eax);
  const uint32_t type = signature.Type;
  // Shown like the model: signature 0x00A00F11 reads "family 0AF" (the
  // kernel's family 25 is the sum instead, 15 + 10).
  const uint32_t family = signature.ShownFamily();
  const uint32_t model = signature.Model();
  const uint32_t stepping = signature.Stepping;
  if (signature.HasExtendedFields()) {
    text = Format("%s, type %.1X, family %.3X, model %.2X, stepping %.1X", vendorText.c_str(), type, family, model,
                  stepping);
  } else {
    text = Format("%s, type %.1X, family %.1X, model %.1X, stepping %.1X", vendorText.c_str(), type, family, model,
                  stepping);
  }
  if (QueryCpuid(0x80000000).Eax >= 0x80000004) {
    const std::string brand = BrandText(QueryCpuid(0x80000002), QueryCpuid(0x80000003), QueryCpuid(0x80000004));
    text = brand + " (" + text + ")";
  } else {
    const std::string name = CpuModelName(vendorText, family, model);
    if (!name.empty()) text = name + " (" + text + ")";
  }
  return text;
}

std::string FormatCpuDescription(const std::string& identification, double mhz, const std::string& suffix) {
  // printf takes the decimal separator from the locale.
  return Format("%s, %.1f MHz%s", identification.c_str(), mhz, suffix.c_str());
}

std::string CpuDescriptionText() {
  const std::string vendorText = VendorText(QueryCpuid(0));
  const double mhz = CpuClockHz() / 1000000;
  const std::string identification = CpuIdentificationText();
  const ProcessorCounts counts = vendorText == "AuthenticAMD" ? CountAmdProcessors() : CountOtherProcessors();
  return FormatCpuDescription(identification, mhz, ProcessorCountSuffix(counts));
}

// ---- operating system ------------------------------------------------------------

std::string OsDescriptionText(const OsVersionRecord& r) {
  std::string text;
  if (r.PlatformId == OsPlatformNT) {
    if (r.MajorVersion == 3 && r.MinorVersion == 51) text = "Windows NT 3.51";
    else if (r.MajorVersion == 4 && r.MinorVersion == 0) text = "Windows NT 4.0";
    else if (r.MajorVersion == 5 && r.MinorVersion == 0) text = "Windows 2000";
    else if (r.MajorVersion == 5 && r.MinorVersion == 1) text = "Windows XP";
    else if (r.MajorVersion == 5 && r.MinorVersion == 2) text = "Windows Server 2003";
    else if (r.MajorVersion == 6 && r.MinorVersion == 0) text = "Windows Vista";
    text += " (NT.";
  } else if (r.PlatformId == OsPlatformWindows) {
    if (r.MajorVersion == 4 && r.MinorVersion == 0) text = "Windows 95";
    else if (r.MajorVersion == 4 && r.MinorVersion == 10) text = "Windows 98";
    else if (r.MajorVersion == 4 && r.MinorVersion == 90) text = "Windows Me";
    text += " (9x.";
  } else if (r.PlatformId == OsPlatformLinux) {
    text = "Linux (";
  }
  text += Format("%d.%d.%d", static_cast<int>(r.MajorVersion), static_cast<int>(r.MinorVersion),
                 static_cast<int>(r.BuildNumber));
  text += ") ";
  text += CString(r.ServicePackText, sizeof r.ServicePackText);
  return text;
}

std::string OsDescriptionText() { return OsDescriptionText(ReadOsVersion()); }

// ---- version -----------------------------------------------------------------------

std::string ToolVersionText() {
  // The record of the running program itself, as it was loaded: the file on
  // disk may have been replaced since, and without /proc it cannot even be
  // found for sure.
  const FileVersion v = VersionOfRecord(
      std::string(reinterpret_cast<const char*>(&ToolVersionRecord), sizeof ToolVersionRecord));
  return Format("%u.%u.%u", v.Major, v.Minor, v.Release);
}

std::string CompilerText() {
#if defined(__clang__)
  return Format("Clang-%d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
  return Format("GCC-%d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
}

std::string CompilerSettingsText() { return std::string("R-") + " Q-" + " O+"; }

// ---- features and target -------------------------------------------------------------

std::string FeatureText(const CpuInfo& cpu) {
  std::string text = cpu.Vendor < VendorCount ? VendorNames[cpu.Vendor] : VendorNames[VendorUnknown];
  if (cpu.Features.Has(CpuFeature::Mmx)) text += " MMX";
  if (cpu.Features.Has(CpuFeature::Sse)) text += " SSE";
  if (cpu.Features.Has(CpuFeature::Sse2)) text += " SSE2";
  if (cpu.Features.Has(CpuFeature::Sse3)) text += " SSE3";
  return text;
}

std::string FeatureText() { return FeatureText(CurrentCpu); }

std::string TargetFileTag(CpuTarget target, const CpuInfo& cpu) {
  const char* name = target < TargetCount ? TargetNames[target] : TargetNames[TargetRTLReplacement];
  if (target > TargetBlendedSSE2) return name;
  const char* vendor = cpu.Vendor < VendorCount ? VendorNames[cpu.Vendor] : VendorNames[VendorUnknown];
  return Format("%s_%s_F%d_M%d", name, vendor, cpu.Family, cpu.Model);
}

std::string TargetFileTag() { return TargetFileTag(CurrentTarget, CurrentCpu); }
