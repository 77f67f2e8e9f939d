#pragma once
// What the identification answers mean: named feature bits and fields of the
// leaves the tool reads, the one decoder of the processor signature, and the
// cache descriptors of leaf 2. Pure code: identification, the texts and
// charpos-cpuinfo all read the registers through these.
#include <cstdint>

// One bit of one register of a leaf.
struct CpuidBit {
  uint8_t Index;
  constexpr bool In(uint32_t reg) const { return (reg >> Index) & 1u; }
};

// A field of one register of a leaf: `Width` bits from bit `Shift` up.
struct CpuidField {
  uint8_t Shift;
  uint8_t Width;
  constexpr uint32_t Of(uint32_t reg) const {
    return Width >= 32 ? reg >> Shift : (reg >> Shift) & ((1u << Width) - 1u);
  }
};

namespace cpuid {

// Leaf 1, EDX.
constexpr CpuidBit EdxFpu{0};
constexpr CpuidBit EdxTsc{4};
constexpr CpuidBit EdxCx8{8};
constexpr CpuidBit EdxSep{11};
constexpr CpuidBit EdxCmov{15};
constexpr CpuidBit EdxMmx{23};
constexpr CpuidBit EdxFxsr{24};
constexpr CpuidBit EdxSse{25};
constexpr CpuidBit EdxSse2{26};
// More than one logical processor per package (the EBX count is valid).
constexpr CpuidBit EdxHtt{28};

// Leaf 1, ECX.
constexpr CpuidBit EcxSse3{0};
constexpr CpuidBit EcxMonitor{3};
constexpr CpuidBit EcxCx16{13};

// Leaf 0x80000001, EDX.
constexpr CpuidBit ExtEdxMmxExt{22};
constexpr CpuidBit ExtEdxLongMode{29};
constexpr CpuidBit ExtEdx3DNowExt{30};
constexpr CpuidBit ExtEdx3DNow{31};

// Leaf 1, EBX.
constexpr CpuidField EbxLogicalProcessors{16, 8};
constexpr CpuidField EbxInitialApicId{24, 8};
// Leaf 4, EAX: cores per package less one.
constexpr CpuidField Leaf4EaxCoresLessOne{26, 6};
// Leaf 0x80000008, ECX: cores per package less one.
constexpr CpuidField Ext8EcxCoresLessOne{0, 8};
// Leaf 0x80000005: level-1 sizes in KB.
constexpr CpuidField Ext5EdxL1CodeKB{24, 8};
constexpr CpuidField Ext5EcxL1DataKB{24, 8};
// Leaf 0x80000006, ECX: level-2 size in KB, and where some Centaur parts
// put it instead.
constexpr CpuidField Ext6EcxL2KB{16, 16};
constexpr CpuidField Ext6EcxCentaurL2KB{24, 8};
// Leaf 2, EAX: how often the leaf must be queried.
constexpr CpuidField Leaf2EaxQueryCount{0, 8};

}  // namespace cpuid

// The signature in leaf 1 EAX, field by field.
struct CpuSignature {
  uint32_t Stepping = 0;
  uint32_t BaseModel = 0;
  uint32_t BaseFamily = 0;
  uint32_t Type = 0;
  uint32_t ExtendedModel = 0;
  uint32_t ExtendedFamily = 0;

  static constexpr CpuSignature Decode(uint32_t eax) {
    CpuSignature s;
    s.Stepping = eax & 0xF;
    s.BaseModel = (eax >> 4) & 0xF;
    s.BaseFamily = (eax >> 8) & 0xF;
    s.Type = (eax >> 12) & 0x3;
    s.ExtendedModel = (eax >> 16) & 0xF;
    s.ExtendedFamily = (eax >> 20) & 0xFF;
    return s;
  }

  // The extended fields count only for base family 15.
  constexpr bool HasExtendedFields() const { return BaseFamily == 15; }
  // The model: the extended-model digit in front of the base model.
  constexpr uint32_t Model() const { return HasExtendedFields() ? BaseModel + 16 * ExtendedModel : BaseModel; }
  // The family the classification counts with: base plus extended family.
  constexpr uint32_t Family() const { return HasExtendedFields() ? BaseFamily + ExtendedFamily : BaseFamily; }
  // The family as the CPU text shows it, written like the model: the
  // extended-family digits in front of the base family, so signature
  // 0x00A00F11 reads family 0AF where Family() counts 25.
  constexpr uint32_t ShownFamily() const {
    return HasExtendedFields() ? BaseFamily + 16 * ExtendedFamily : BaseFamily;
  }
};

// The cache a leaf-2 descriptor byte describes.
enum class CacheLevel : uint8_t { L1Code, L1Data, L2, L3 };

// When a descriptor counts.
enum class DescriptorRule : uint8_t {
  Always,
  // Cyrix and NSC parts use some bytes for other caches.
  CyrixLikeOnly,
  NotCyrixLike,
  // "No level-3 cache" only means something once a level-2 cache is known.
  L2Known,
};

struct CacheDescriptor {
  uint8_t Code;
  CacheLevel Level;
  uint16_t SizeKB;
  DescriptorRule Rule;
};

// Every descriptor byte the identification knows; a byte may have more than
// one row (one per cache it describes). Bytes not listed change nothing.
inline constexpr CacheDescriptor CacheDescriptors[] = {
    {0x06, CacheLevel::L1Code, 8, DescriptorRule::Always},
    {0x08, CacheLevel::L1Code, 16, DescriptorRule::Always},
    {0x0A, CacheLevel::L1Data, 8, DescriptorRule::Always},
    {0x0C, CacheLevel::L1Data, 16, DescriptorRule::Always},
    {0x22, CacheLevel::L3, 512, DescriptorRule::Always},
    {0x23, CacheLevel::L3, 1024, DescriptorRule::Always},
    {0x25, CacheLevel::L3, 2048, DescriptorRule::Always},
    {0x29, CacheLevel::L3, 4096, DescriptorRule::Always},
    {0x2C, CacheLevel::L1Data, 32, DescriptorRule::Always},
    {0x30, CacheLevel::L1Code, 32, DescriptorRule::Always},
    {0x39, CacheLevel::L2, 128, DescriptorRule::Always},
    {0x3B, CacheLevel::L2, 128, DescriptorRule::Always},
    {0x3C, CacheLevel::L2, 256, DescriptorRule::Always},
    {0x40, CacheLevel::L3, 0, DescriptorRule::L2Known},
    {0x41, CacheLevel::L2, 128, DescriptorRule::Always},
    {0x42, CacheLevel::L2, 256, DescriptorRule::Always},
    {0x43, CacheLevel::L2, 512, DescriptorRule::Always},
    {0x44, CacheLevel::L2, 1024, DescriptorRule::Always},
    {0x45, CacheLevel::L2, 2048, DescriptorRule::Always},
    {0x60, CacheLevel::L1Data, 16, DescriptorRule::Always},
    {0x66, CacheLevel::L1Data, 8, DescriptorRule::Always},
    {0x67, CacheLevel::L1Data, 16, DescriptorRule::Always},
    {0x68, CacheLevel::L1Data, 32, DescriptorRule::Always},
    {0x70, CacheLevel::L1Code, 12, DescriptorRule::NotCyrixLike},
    {0x71, CacheLevel::L1Code, 16, DescriptorRule::Always},
    {0x72, CacheLevel::L1Code, 32, DescriptorRule::Always},
    {0x78, CacheLevel::L2, 1024, DescriptorRule::Always},
    {0x79, CacheLevel::L2, 128, DescriptorRule::Always},
    {0x7A, CacheLevel::L2, 256, DescriptorRule::Always},
    {0x7B, CacheLevel::L2, 512, DescriptorRule::Always},
    {0x7C, CacheLevel::L2, 1024, DescriptorRule::Always},
    {0x7D, CacheLevel::L2, 2048, DescriptorRule::Always},
    {0x7F, CacheLevel::L2, 512, DescriptorRule::Always},
    {0x80, CacheLevel::L1Code, 8, DescriptorRule::CyrixLikeOnly},
    {0x80, CacheLevel::L1Data, 8, DescriptorRule::CyrixLikeOnly},
    {0x82, CacheLevel::L2, 256, DescriptorRule::Always},
    {0x83, CacheLevel::L2, 512, DescriptorRule::Always},
    {0x84, CacheLevel::L2, 1024, DescriptorRule::Always},
    {0x85, CacheLevel::L2, 2048, DescriptorRule::Always},
    {0x86, CacheLevel::L2, 512, DescriptorRule::Always},
    {0x87, CacheLevel::L2, 1024, DescriptorRule::Always},
};
