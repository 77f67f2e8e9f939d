#include "sysinfo/ProcessorIdentification.h"

#include <exception>

#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "sysinfo/CpuidDecoding.h"

const char* const CpuFeatureNames[CpuFeatureCount] = {
    "Fpu", "Tsc", "Cx8",     "Sep",  "Cmov",     "Mmx",    "Fxsr",     "Sse",
    "Sse2", "Sse3", "Monitor", "Cx16", "LongMode", "MmxExt", "Now3DExt", "Now3D",
};

const char* const VendorNames[VendorCount] = {
    "Unknown", "AMD",  "Centaur (VIA)", "Cyrix", "Intel", "Transmeta", "NexGen",
    "Rise",    "UMC",  "National Semiconductor", "SiS",
};

const char* const VendorSignatures[VendorCount] = {
    "",             "AuthenticAMD", "CentaurHauls", "CyrixInstead", "GenuineIntel", "GenuineTMx86",
    "NexGenDriven", "RiseRiseRise", "UMC UMC UMC ", "Geode by NSC", "SiS SiS SiS ",
};

const char* const TargetNames[TargetCount] = {
    "RTLReplacement", "Blended_IA32", "Blended_MMX", "Blended_SSE", "Blended_SSE2", "Dothan",
    "Yonah",          "Northwood",    "Presler",     "AMD_64",      "AMD_64X2",
};

CpuInfo CurrentCpu;
CpuTarget CurrentTarget = 0;

// ---- the processor itself ----------------------------------------------------

bool CpuidSupported() {
  uint32_t before, after;
  // Flip the ID flag and see whether it sticks; the original flags are put
  // back afterwards so nothing else notices.
  asm volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return before != after;
}

bool FpuPresent() {
  uint16_t status = 0x5A5A;
  uint16_t control = 0x5A5A;
  const uint16_t saved = GetX87ControlWord();
  // FNINIT throws away the x87 register stack, so the compiler must not keep
  // anything there across this statement.
  asm volatile("fninit\n\tfnstsw %0\n\tfnstcw %1"
               : "+m"(status), "+m"(control)
               :
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  // FNINIT also reset the control word; the tool's word must stay in force.
  SetX87ControlWord(saved);
  return status == 0 && (control & 0x103F) == 0x003F;
}

namespace {

class HardwareSource final : public CpuidSource {
 public:
  bool CpuidSupported() override { return ::CpuidSupported(); }
  bool FpuPresent() override { return ::FpuPresent(); }
  CpuidRegisters Query(uint32_t leaf) override {
    CpuidRegisters r;
    asm volatile("cpuid"
                 : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx)
                 : "a"(leaf), "b"(0u), "c"(0u), "d"(0u));
    return r;
  }
  // Kept out of line so that a fault here unwinds through a plain call.
  __attribute__((noinline)) void ExecuteXmmProbe() override { asm volatile("andps %xmm0, %xmm0"); }
};

HardwareSource hardwareSource;
CpuidSource* activeSource = nullptr;

void SetIf(CpuInfo& cpu, bool condition, CpuFeature f) {
  if (condition) cpu.Features.Include(f);
}

void DecodeStandardFeatures(CpuInfo& cpu, const CpuidRegisters& r) {
  using namespace cpuid;
  const CpuSignature signature = CpuSignature::Decode(r.Eax);
  cpu.Signature = r.Eax;
  cpu.Family = static_cast<uint8_t>(signature.Family());
  cpu.Model = static_cast<uint8_t>(signature.Model());
  cpu.BaseModel = static_cast<uint8_t>(signature.BaseModel);
  const bool intel = cpu.Vendor == VendorIntel;
  SetIf(cpu, EdxFpu.In(r.Edx), CpuFeature::Fpu);
  SetIf(cpu, EdxTsc.In(r.Edx), CpuFeature::Tsc);
  SetIf(cpu, EdxCx8.In(r.Edx), CpuFeature::Cx8);
  // Early Pentium Pro parts report SYSENTER without supporting it.
  SetIf(cpu, EdxSep.In(r.Edx) && !(intel && (cpu.Signature & 0x0FFF3FFF) < 0x633), CpuFeature::Sep);
  SetIf(cpu, EdxCmov.In(r.Edx), CpuFeature::Cmov);
  SetIf(cpu, EdxMmx.In(r.Edx), CpuFeature::Mmx);
  SetIf(cpu, EdxFxsr.In(r.Edx), CpuFeature::Fxsr);
  SetIf(cpu, EdxSse.In(r.Edx), CpuFeature::Sse);
  SetIf(cpu, EdxSse2.In(r.Edx), CpuFeature::Sse2);
  SetIf(cpu, EcxSse3.In(r.Ecx), CpuFeature::Sse3);
  SetIf(cpu, EcxMonitor.In(r.Ecx) && intel, CpuFeature::Monitor);
  SetIf(cpu, EcxCx16.In(r.Ecx), CpuFeature::Cx16);
}

void DecodeExtendedFeatures(CpuInfo& cpu, const CpuidRegisters& r) {
  using namespace cpuid;
  SetIf(cpu, ExtEdxLongMode.In(r.Edx), CpuFeature::LongMode);
  SetIf(cpu, ExtEdxMmxExt.In(r.Edx), CpuFeature::MmxExt);
  SetIf(cpu, ExtEdx3DNowExt.In(r.Edx), CpuFeature::Now3DExt);
  SetIf(cpu, ExtEdx3DNow.In(r.Edx), CpuFeature::Now3D);
}

bool CyrixLike(CpuVendor v) { return v == VendorCyrix || v == VendorNationalSemiconductor; }

bool DescriptorApplies(const CpuInfo& cpu, DescriptorRule rule) {
  switch (rule) {
    case DescriptorRule::Always: return true;
    case DescriptorRule::CyrixLikeOnly: return CyrixLike(cpu.Vendor);
    case DescriptorRule::NotCyrixLike: return !CyrixLike(cpu.Vendor);
    case DescriptorRule::L2Known: return cpu.L2KB != 0;
  }
  return false;
}

uint16_t& CacheSize(CpuInfo& cpu, CacheLevel level) {
  switch (level) {
    case CacheLevel::L1Code: return cpu.L1CodeKB;
    case CacheLevel::L1Data: return cpu.L1DataKB;
    case CacheLevel::L2: return cpu.L2KB;
    case CacheLevel::L3: break;
  }
  return cpu.L3KB;
}

void ApplyCacheDescriptor(CpuInfo& cpu, uint8_t d) {
  for (const CacheDescriptor& row : CacheDescriptors)
    if (row.Code == d && DescriptorApplies(cpu, row.Rule)) CacheSize(cpu, row.Level) = row.SizeKB;
}

void ApplyRegisterBytes(CpuInfo& cpu, uint32_t reg, int firstByte) {
  for (int b = firstByte; b < 4; ++b) ApplyCacheDescriptor(cpu, static_cast<uint8_t>(reg >> (8 * b)));
}

void DecodeCacheDescriptors(CpuInfo& cpu, CpuidSource& source) {
  CpuidRegisters r = source.Query(2);
  const uint32_t count = cpuid::Leaf2EaxQueryCount.Of(r.Eax);
  for (uint32_t i = 1; i <= count; ++i) {
    // The low byte of EAX is the count, never a descriptor.
    ApplyRegisterBytes(cpu, r.Eax, 1);
    ApplyRegisterBytes(cpu, r.Ebx, 0);
    ApplyRegisterBytes(cpu, r.Ecx, 0);
    ApplyRegisterBytes(cpu, r.Edx, 0);
    if (i < count) r = source.Query(2);
  }
}

void ReadExtendedCacheSizes(CpuInfo& cpu, CpuidSource& source) {
  const CpuidRegisters l1 = source.Query(0x80000005);
  // Intel leaves this leaf reserved; Cyrix puts something else in it.
  if (cpu.Vendor != VendorCyrix && cpu.Vendor != VendorIntel) {
    cpu.L1CodeKB = static_cast<uint16_t>(cpuid::Ext5EdxL1CodeKB.Of(l1.Edx));
    cpu.L1DataKB = static_cast<uint16_t>(cpuid::Ext5EcxL1DataKB.Of(l1.Ecx));
  }
  const CpuidRegisters l2 = source.Query(0x80000006);
  if (cpu.Vendor == VendorAmd && (cpu.Signature & 0xFFF) == 0x630) {
    // This Duron stepping reports its 64 KB level-2 cache wrongly.
    cpu.L2KB = 64;
  } else if (cpu.Vendor == VendorCentaur && cpu.Family == 6 && (cpu.Model == 7 || cpu.Model == 8)) {
    cpu.L2KB = static_cast<uint16_t>(cpuid::Ext6EcxCentaurL2KB.Of(l2.Ecx));
  } else {
    cpu.L2KB = static_cast<uint16_t>(cpuid::Ext6EcxL2KB.Of(l2.Ecx));
  }
}

void ProbeXmmSupport(CpuInfo& cpu, CpuidSource& source) {
  try {
    RunGuarded([&] { source.ExecuteXmmProbe(); });
  } catch (const EProcessorFault&) {
    // The operating system has not enabled the SSE state: no SSE of any kind.
    cpu.Features.Exclude(CpuFeature::Sse);
    cpu.Features.Exclude(CpuFeature::Sse2);
    cpu.Features.Exclude(CpuFeature::Sse3);
  }
}

}  // namespace

CpuidSource& HardwareCpuidSource() { return hardwareSource; }
CpuidSource& ActiveCpuidSource() { return activeSource ? *activeSource : hardwareSource; }
void SetActiveCpuidSource(CpuidSource* source) { activeSource = source; }

CpuidSourceScope::CpuidSourceScope(CpuidSource& source) : previous_(activeSource) { activeSource = &source; }
CpuidSourceScope::~CpuidSourceScope() { activeSource = previous_; }

CpuidRegisters QueryCpuid(uint32_t leaf) { return ActiveCpuidSource().Query(leaf); }

std::string VendorText(const CpuidRegisters& leaf0) {
  std::string text;
  for (uint32_t reg : {leaf0.Ebx, leaf0.Edx, leaf0.Ecx}) {
    for (int b = 0; b < 4; ++b) {
      const char c = static_cast<char>(reg >> (8 * b));
      if (c == '\0') return text;
      text += c;
    }
  }
  return text;
}

CpuVendor MatchVendor(const std::string& vendorText) {
  for (int v = VendorCount - 1; v >= 1; --v) {
    if (vendorText == VendorSignatures[v]) return static_cast<CpuVendor>(v);
  }
  return VendorUnknown;
}

CpuInfo IdentifyProcessor(CpuidSource& source) {
  CpuInfo cpu{};
  // Identification never reports anything: whatever goes wrong, including a
  // processor fault, only ends it early with what was found so far.
  try {
    RunGuarded([&] {
      if (!source.CpuidSupported()) {
        if (source.FpuPresent()) cpu.Features.Include(CpuFeature::Fpu);
        return;
      }
      const CpuidRegisters leaf0 = source.Query(0);
      const uint32_t maxStandard = leaf0.Eax;
      cpu.Vendor = MatchVendor(VendorText(leaf0));
      if (maxStandard >= 1) DecodeStandardFeatures(cpu, source.Query(1));
      if (maxStandard >= 2) DecodeCacheDescriptors(cpu, source);
      const uint32_t maxExtended = source.Query(0x80000000).Eax;
      if (maxExtended >= 0x80000001) DecodeExtendedFeatures(cpu, source.Query(0x80000001));
      if (cpu.Features.Has(CpuFeature::Sse)) ProbeXmmSupport(cpu, source);
      if (maxExtended >= 0x80000006) ReadExtendedCacheSizes(cpu, source);
    });
  } catch (...) {
  }
  return cpu;
}

void IdentifyProcessor() { CurrentCpu = IdentifyProcessor(ActiveCpuidSource()); }

CpuTarget ClassifyTarget(const CpuInfo& cpu) {
  const CpuFeatures& f = cpu.Features;
  CpuTarget target = TargetRTLReplacement;
  if (f.Has(CpuFeature::Sse2)) {
    target = TargetBlendedSSE2;
  } else if (f.Has(CpuFeature::Sse)) {
    target = TargetBlendedSSE;
  } else if (f.Has(CpuFeature::Fpu) && f.Has(CpuFeature::Cmov) && f.Has(CpuFeature::Mmx)) {
    target = TargetBlendedMMX;
  } else if (f.Has(CpuFeature::Fpu) && f.Has(CpuFeature::Cmov)) {
    target = TargetBlendedIA32;
  }
  if (cpu.Vendor == VendorIntel && cpu.Family == 6) {
    if (cpu.Model == 13) target = TargetDothan;
    if (cpu.Model == 14) target = TargetYonah;
  } else if (cpu.Vendor == VendorIntel && cpu.Family == 15) {
    if (cpu.Model < 3) target = TargetNorthwood;
    if (cpu.Model == 6) target = TargetPresler;
  } else if (cpu.Vendor == VendorAmd && cpu.Family == 15) {
    const bool dualCoreDesign = cpu.BaseModel == 11 || cpu.BaseModel == 3;
    target = dualCoreDesign && f.Has(CpuFeature::Sse3) ? TargetAMD64X2 : TargetAMD64;
  }
  return target;
}

void ClassifyTarget() { CurrentTarget = ClassifyTarget(CurrentCpu); }

void InitializeProcessorIdentification() {
  static bool initialized = false;
  if (initialized) return;
  initialized = true;
  IdentifyProcessor();
  ClassifyTarget();
}
