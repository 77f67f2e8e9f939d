#pragma once
// Processor identification, once at start-up: vendor, signature, effective
// family and model, cache sizes, sixteen feature flags, and the target class a
// candidate routine would be tuned for.
//
// Everything the identification learns from the processor comes through one
// replaceable CpuidSource, so that recorded answers of other processors can be
// replayed (tests, and `charpos-cpuinfo` with a dump file).
#include <cstdint>
#include <string>

// The four results of one identification query.
struct CpuidRegisters {
  uint32_t Eax = 0;
  uint32_t Ebx = 0;
  uint32_t Ecx = 0;
  uint32_t Edx = 0;
  bool operator==(const CpuidRegisters&) const = default;
};

// Vendor index 0..10; names and signatures in VendorNames and VendorSignatures.
using CpuVendor = uint8_t;
constexpr CpuVendor VendorUnknown = 0;
constexpr CpuVendor VendorAmd = 1;
constexpr CpuVendor VendorCentaur = 2;
constexpr CpuVendor VendorCyrix = 3;
constexpr CpuVendor VendorIntel = 4;
constexpr CpuVendor VendorTransmeta = 5;
constexpr CpuVendor VendorNexGen = 6;
constexpr CpuVendor VendorRise = 7;
constexpr CpuVendor VendorUmc = 8;
constexpr CpuVendor VendorNationalSemiconductor = 9;
constexpr CpuVendor VendorSiS = 10;
constexpr int VendorCount = 11;

// Flag n is bit n of CpuFeatures::Bits.
enum class CpuFeature : uint8_t {
  Fpu = 0,
  Tsc = 1,
  Cx8 = 2,
  Sep = 3,
  Cmov = 4,
  Mmx = 5,
  Fxsr = 6,
  Sse = 7,
  Sse2 = 8,
  Sse3 = 9,
  Monitor = 10,
  Cx16 = 11,
  LongMode = 12,
  MmxExt = 13,
  Now3DExt = 14,
  Now3D = 15,
};
constexpr int CpuFeatureCount = 16;

// The flag names, indexed by bit number ("Fpu", "Tsc", ...).
extern const char* const CpuFeatureNames[CpuFeatureCount];

// A set of 16 feature flags.
struct CpuFeatures {
  uint16_t Bits = 0;

  bool Has(CpuFeature f) const { return (Bits >> static_cast<int>(f)) & 1u; }
  void Include(CpuFeature f) { Bits = static_cast<uint16_t>(Bits | (1u << static_cast<int>(f))); }
  void Exclude(CpuFeature f) { Bits = static_cast<uint16_t>(Bits & ~(1u << static_cast<int>(f))); }
  bool operator==(const CpuFeatures&) const = default;
};

// The processor description, all zero before identification.
struct CpuInfo {
  CpuVendor Vendor = 0;
  uint32_t Signature = 0;
  uint8_t Family = 0;
  uint8_t Model = 0;
  uint8_t BaseModel = 0;
  uint16_t L1CodeKB = 0;
  uint16_t L1DataKB = 0;
  uint16_t L2KB = 0;
  uint16_t L3KB = 0;
  CpuFeatures Features;
  bool operator==(const CpuInfo&) const = default;
};

// Target class index 0..10; names in TargetNames.
using CpuTarget = uint8_t;
constexpr CpuTarget TargetRTLReplacement = 0;
constexpr CpuTarget TargetBlendedIA32 = 1;
constexpr CpuTarget TargetBlendedMMX = 2;
constexpr CpuTarget TargetBlendedSSE = 3;
constexpr CpuTarget TargetBlendedSSE2 = 4;
constexpr CpuTarget TargetDothan = 5;
constexpr CpuTarget TargetYonah = 6;
constexpr CpuTarget TargetNorthwood = 7;
constexpr CpuTarget TargetPresler = 8;
constexpr CpuTarget TargetAMD64 = 9;
constexpr CpuTarget TargetAMD64X2 = 10;
constexpr int TargetCount = 11;

extern const char* const VendorNames[VendorCount];
// Twelve characters each; index 0 is empty and matches nothing.
extern const char* const VendorSignatures[VendorCount];
extern const char* const TargetNames[TargetCount];

// Filled once by InitializeProcessorIdentification, read-only afterwards.
extern CpuInfo CurrentCpu;
extern CpuTarget CurrentTarget;

// Where identification answers come from. The hardware source executes the
// instructions; a replay source answers from recorded values.
class CpuidSource {
 public:
  virtual ~CpuidSource() = default;
  // Whether the identification instruction exists.
  virtual bool CpuidSupported() = 0;
  // Whether an x87 unit is present (asked only when CPUID is missing).
  virtual bool FpuPresent() = 0;
  // One query, sub-leaf 0.
  virtual CpuidRegisters Query(uint32_t leaf) = 0;
  // Executes an SSE instruction that changes nothing. Runs inside a fault
  // guard: a processor fault here means the SSE state is not enabled.
  virtual void ExecuteXmmProbe() = 0;
};

// The processor this code runs on.
CpuidSource& HardwareCpuidSource();
// The source QueryCpuid and IdentifyProcessor use; the hardware by default.
CpuidSource& ActiveCpuidSource();
// Makes `source` the active one (nullptr restores the hardware).
void SetActiveCpuidSource(CpuidSource* source);

// Swaps in another source for the lifetime of the scope.
class CpuidSourceScope {
 public:
  explicit CpuidSourceScope(CpuidSource& source);
  ~CpuidSourceScope();
  CpuidSourceScope(const CpuidSourceScope&) = delete;
  CpuidSourceScope& operator=(const CpuidSourceScope&) = delete;

 private:
  CpuidSource* previous_;
};

// One identification query through the active source (EBX, ECX, EDX zero
// beforehand, so leaves with sub-leaves answer sub-leaf 0).
CpuidRegisters QueryCpuid(uint32_t leaf);

// The raw processor checks, as the hardware source makes them.
bool CpuidSupported();
bool FpuPresent();

// Identification from any source; never throws.
CpuInfo IdentifyProcessor(CpuidSource& source);
// Fills CurrentCpu from the active source.
void IdentifyProcessor();

// The target class of `cpu`.
CpuTarget ClassifyTarget(const CpuInfo& cpu);
// Sets CurrentTarget from CurrentCpu.
void ClassifyTarget();

// The start-up step: IdentifyProcessor then ClassifyTarget, only the first time.
void InitializeProcessorIdentification();

// The twelve-character vendor text of a leaf-0 answer (EBX, EDX, ECX).
std::string VendorText(const CpuidRegisters& leaf0);
// The vendor index whose signature equals `vendorText`, else 0.
CpuVendor MatchVendor(const std::string& vendorText);
