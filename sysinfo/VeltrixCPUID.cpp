/*
 * Asks the processor what it is through CPUID and turns the answers into vendor, family, model,
 * features and cache sizes, and then into one target value. InitializeVeltrixCPUID does this once:
 * IdentifyProcessor fills CurrentCpu, and ClassifyTarget, which has to come second, derives
 * CurrentTarget from it. The leaves are read through a CpuidSource, so a source set by
 * SetActiveCpuidSource or CpuidSourceScope can stand in for the hardware. During identification
 * the vendor is settled first, because the feature and cache decoders depend on it.
 */
#include "sysinfo/VeltrixCPUID.h"

#include <exception>

#include "platform/FaultGuard.h"
#include "platform/X87.h"

const char* const CpuFeatureNames[CpuFeatureCount] = {
    "Fpu", "Tsc", "Cx8",     "Sep",  "Cmov",     "Mmx",    "Fxsr",     "Sse",
    "Sse2", "Sse3", "Monitor", "Cx16", "LongMode", "MmxExt", "Now3DExt", "Now3D",
};

const char* const VendorNames[VendorCount] = {
    "Unknown", "AMD",  "Centaur (VIA)", "Cyrix", "Intel", "Transmeta", "NexGen",
    "Rise",    "UMC",  "National Semiconductor", "SiS",
};

// The position in this table is the vendor's number: MatchVendor casts the index it finds to
// CpuVendor, so the order must agree with that enumeration and with VendorNames. Short names are
// padded with a blank to the 12 characters CPUID delivers, since the comparison is exact.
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
  // Where CPUID exists, bit 21 (0x200000) can be toggled and the two images differ; on an older
  // processor the bit does not change and they are equal.
  return before != after;
}

bool FpuPresent() {
  // The fill pattern fails both tests below (0x5A5A & 0x103F is 0x101A), so if no coprocessor
  // answers and nothing is stored, the result is false.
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
  // After FNINIT a working unit has status 0 and control word 0x037F, and 0x037F & 0x103F gives
  // 0x003F.
  return status == 0 && (control & 0x103F) == 0x003F;
}

namespace {

class HardwareSource final : public CpuidSource {
 public:
  // The :: is needed here and in FpuPresent: without it the member would call itself without end.
  bool CpuidSupported() override { return ::CpuidSupported(); }
  bool FpuPresent() override { return ::FpuPresent(); }
  CpuidRegisters Query(uint32_t leaf) override {
    CpuidRegisters r;
    // CPUID overwrites all four registers, so each is an output. ECX goes in as zero because some
    // leaves use it to select a subleaf.
    asm volatile("cpuid"
                 : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx)
                 : "a"(leaf), "b"(0u), "c"(0u), "d"(0u));
    return r;
  }
  // Kept out of line so that a fault here unwinds through a plain call.
  __attribute__((noinline)) void ExecuteXmmProbe() override { asm volatile("andps %xmm0, %xmm0"); }
};

HardwareSource hardwareSource;
// Null means that the hardware source is in use. The pointer is borrowed: whoever sets it must
// keep the object alive until it is replaced.
CpuidSource* activeSource = nullptr;

bool Bit(uint32_t value, int bit) { return (value >> bit) & 1u; }

void SetIf(CpuInfo& cpu, bool condition, CpuFeature f) {
  if (condition) cpu.Features.Include(f);
}

// Decodes leaf 1. cpu.Vendor must be set before the call, as two of the features depend on it.
void DecodeStandardFeatures(CpuInfo& cpu, const CpuidRegisters& r) {
  cpu.Signature = r.Eax;
  cpu.Family = static_cast<uint8_t>((r.Eax >> 8) & 0xF);
  cpu.Model = cpu.BaseModel = static_cast<uint8_t>((r.Eax >> 4) & 0xF);
  // The extended fields count for family 15 alone. EAX 0x00020F32 has base family 15 and extended
  // family 0, so Family stays 15; base model 3 plus 16 * 2 gives Model 35, while BaseModel keeps
  // the 3 for ClassifyTarget.
  if (cpu.Family == 15) {
    cpu.Family = static_cast<uint8_t>(cpu.Family + ((r.Eax >> 20) & 0xFF));
    cpu.Model = static_cast<uint8_t>(cpu.Model + 16 * ((r.Eax >> 16) & 0xF));
  }
  // With an Intel signature of 0x619, which is below 0x633, the SYSENTER bit is ignored; from
  // 0x633 on it counts. The MONITOR bit is accepted from Intel only.
  const bool intel = cpu.Vendor == VendorIntel;
  SetIf(cpu, Bit(r.Edx, 0), CpuFeature::Fpu);
  SetIf(cpu, Bit(r.Edx, 4), CpuFeature::Tsc);
  SetIf(cpu, Bit(r.Edx, 8), CpuFeature::Cx8);
  // Early Pentium Pro parts report SYSENTER without supporting it.
  SetIf(cpu, Bit(r.Edx, 11) && !(intel && (cpu.Signature & 0x0FFF3FFF) < 0x633), CpuFeature::Sep);
  SetIf(cpu, Bit(r.Edx, 15), CpuFeature::Cmov);
  SetIf(cpu, Bit(r.Edx, 23), CpuFeature::Mmx);
  SetIf(cpu, Bit(r.Edx, 24), CpuFeature::Fxsr);
  SetIf(cpu, Bit(r.Edx, 25), CpuFeature::Sse);
  SetIf(cpu, Bit(r.Edx, 26), CpuFeature::Sse2);
  SetIf(cpu, Bit(r.Ecx, 0), CpuFeature::Sse3);
  SetIf(cpu, Bit(r.Ecx, 3) && intel, CpuFeature::Monitor);
  SetIf(cpu, Bit(r.Ecx, 13), CpuFeature::Cx16);
}

void DecodeExtendedFeatures(CpuInfo& cpu, const CpuidRegisters& r) {
  SetIf(cpu, Bit(r.Edx, 29), CpuFeature::LongMode);
  SetIf(cpu, Bit(r.Edx, 22), CpuFeature::MmxExt);
  SetIf(cpu, Bit(r.Edx, 30), CpuFeature::Now3DExt);
  SetIf(cpu, Bit(r.Edx, 31), CpuFeature::Now3D);
}

bool CyrixLike(CpuVendor v) { return v == VendorCyrix || v == VendorNationalSemiconductor; }

// A match overwrites the size found before, so when several bytes describe the same cache the last
// one read wins. Bytes that are not listed, such as 0, change nothing.
void ApplyCacheDescriptor(CpuInfo& cpu, uint8_t d) {
  switch (d) {
    case 0x06: cpu.L1CodeKB = 8; break;
    case 0x08: cpu.L1CodeKB = 16; break;
    case 0x0A: cpu.L1DataKB = 8; break;
    case 0x0C: cpu.L1DataKB = 16; break;
    case 0x22: cpu.L3KB = 512; break;
    case 0x23: cpu.L3KB = 1024; break;
    case 0x25: cpu.L3KB = 2048; break;
    case 0x29: cpu.L3KB = 4096; break;
    case 0x2C: cpu.L1DataKB = 32; break;
    case 0x30: cpu.L1CodeKB = 32; break;
    case 0x39: cpu.L2KB = 128; break;
    case 0x3B: cpu.L2KB = 128; break;
    case 0x3C: cpu.L2KB = 256; break;
    // "No level-3 cache" only means something once a level-2 cache is known.
    case 0x40: if (cpu.L2KB != 0) cpu.L3KB = 0; break;
    case 0x41: cpu.L2KB = 128; break;
    case 0x42: cpu.L2KB = 256; break;
    case 0x43: cpu.L2KB = 512; break;
    case 0x44: cpu.L2KB = 1024; break;
    case 0x45: cpu.L2KB = 2048; break;
    case 0x60: cpu.L1DataKB = 16; break;
    case 0x66: cpu.L1DataKB = 8; break;
    case 0x67: cpu.L1DataKB = 16; break;
    case 0x68: cpu.L1DataKB = 32; break;
    // Cyrix and NSC parts use 0x70 and 0x80 for other caches.
    case 0x70: if (!CyrixLike(cpu.Vendor)) cpu.L1CodeKB = 12; break;
    case 0x71: cpu.L1CodeKB = 16; break;
    case 0x72: cpu.L1CodeKB = 32; break;
    case 0x78: cpu.L2KB = 1024; break;
    case 0x79: cpu.L2KB = 128; break;
    case 0x7A: cpu.L2KB = 256; break;
    case 0x7B: cpu.L2KB = 512; break;
    case 0x7C: cpu.L2KB = 1024; break;
    case 0x7D: cpu.L2KB = 2048; break;
    case 0x7F: cpu.L2KB = 512; break;
    case 0x80:
      if (CyrixLike(cpu.Vendor)) {
        cpu.L1CodeKB = 8;
        cpu.L1DataKB = 8;
      }
      break;
    case 0x82: cpu.L2KB = 256; break;
    case 0x83: cpu.L2KB = 512; break;
    case 0x84: cpu.L2KB = 1024; break;
    case 0x85: cpu.L2KB = 2048; break;
    case 0x86: cpu.L2KB = 512; break;
    case 0x87: cpu.L2KB = 1024; break;
    default: break;
  }
}

// Goes from the low byte to the high one. With reg 0x665B5001 and firstByte 1 the descriptors are
// 0x50, 0x5B and 0x66, and the last sets an 8 KB level-1 data cache.
void ApplyRegisterBytes(CpuInfo& cpu, uint32_t reg, int firstByte) {
  for (int b = firstByte; b < 4; ++b) ApplyCacheDescriptor(cpu, static_cast<uint8_t>(reg >> (8 * b)));
}

void DecodeCacheDescriptors(CpuInfo& cpu, CpuidSource& source) {
  CpuidRegisters r = source.Query(2);
  // The count says how many times leaf 2 has to be run to get the full set of descriptors; 0 skips
  // the loop.
  const uint32_t count = r.Eax & 0xFF;
  for (uint32_t i = 1; i <= count; ++i) {
    // The low byte of EAX is the count, never a descriptor.
    ApplyRegisterBytes(cpu, r.Eax, 1);
    ApplyRegisterBytes(cpu, r.Ebx, 0);
    ApplyRegisterBytes(cpu, r.Ecx, 0);
    ApplyRegisterBytes(cpu, r.Edx, 0);
    if (i < count) r = source.Query(2);
  }
}

// Runs after DecodeCacheDescriptors and replaces its level-2 size whatever the vendor; the level-1
// sizes from the descriptors survive for Intel and Cyrix. The caller must have checked that leaf
// 0x80000006 exists.
void ReadExtendedCacheSizes(CpuInfo& cpu, CpuidSource& source) {
  const CpuidRegisters l1 = source.Query(0x80000005);
  // Intel leaves this leaf reserved; Cyrix puts something else in it.
  if (cpu.Vendor != VendorCyrix && cpu.Vendor != VendorIntel) {
    cpu.L1CodeKB = static_cast<uint16_t>(l1.Edx >> 24);
    cpu.L1DataKB = static_cast<uint16_t>(l1.Ecx >> 24);
  }
  const CpuidRegisters l2 = source.Query(0x80000006);
  if (cpu.Vendor == VendorAmd && (cpu.Signature & 0xFFF) == 0x630) {
    // This Duron stepping reports its 64 KB level-2 cache wrongly.
    cpu.L2KB = 64;
  } else if (cpu.Vendor == VendorCentaur && cpu.Family == 6 && (cpu.Model == 7 || cpu.Model == 8)) {
    cpu.L2KB = static_cast<uint16_t>(l2.Ecx >> 24);
  } else {
    // The size in KB is the upper half of ECX: 0x02008140 gives 0x0200, which is 512 KB. For the
    // Centaur models above it is the top byte alone.
    cpu.L2KB = static_cast<uint16_t>(l2.Ecx >> 16);
  }
}

// Runs one SSE instruction to see whether it is let through. ANDPS of a register with itself
// leaves the value as it was, so a successful probe changes nothing. An exception of another kind
// is not caught here and ends the identification.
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

// The source active before is remembered and put back by the destructor, so scopes can be nested
// as long as they end in reverse order.
CpuidSourceScope::CpuidSourceScope(CpuidSource& source) : previous_(activeSource) { activeSource = &source; }
CpuidSourceScope::~CpuidSourceScope() { activeSource = previous_; }

CpuidRegisters QueryCpuid(uint32_t leaf) { return ActiveCpuidSource().Query(leaf); }

// The characters come from EBX, EDX and ECX in that order, low byte first: EBX 0x756E6547 yields
// "Genu". A zero byte ends the text early.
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
  // Entry 0 is not compared; a text that equals none of the others ends up as VendorUnknown.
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
      // Leaf 0x80000000 returns the highest extended leaf, and the two decoders below run only if
      // it reaches the leaves they read.
      const uint32_t maxExtended = source.Query(0x80000000).Eax;
      if (maxExtended >= 0x80000001) DecodeExtendedFeatures(cpu, source.Query(0x80000001));
      // The probe has to follow the decoding of leaf 1, because it takes away flags that were set
      // there.
      if (cpu.Features.Has(CpuFeature::Sse)) ProbeXmmSupport(cpu, source);
      if (maxExtended >= 0x80000006) ReadExtendedCacheSizes(cpu, source);
    });
  } catch (...) {
  }
  return cpu;
}

void IdentifyProcessor() { CurrentCpu = IdentifyProcessor(ActiveCpuidSource()); }

// Picks a target from the features, richest first, and then lets certain vendors, families and
// models replace it. An Intel part of family 15 and model 4 with SSE2 matches no replacement and
// stays TargetBlendedSSE2.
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
    // The low model digit is compared, so models 35 (0x23) and 43 (0x2B) both qualify, with
    // BaseModel 3 and 11.
    const bool dualCoreDesign = cpu.BaseModel == 11 || cpu.BaseModel == 3;
    target = dualCoreDesign && f.Has(CpuFeature::Sse3) ? TargetAMD64X2 : TargetAMD64;
  }
  return target;
}

void ClassifyTarget() { CurrentTarget = ClassifyTarget(CurrentCpu); }

void InitializeVeltrixCPUID() {
  static bool initialized = false;
  if (initialized) return;
  // From here on a further call returns at once, so the results stay as they are even if another
  // source has become active since.
  initialized = true;
  IdentifyProcessor();
  ClassifyTarget();
}
