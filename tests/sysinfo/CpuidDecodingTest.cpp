#include "sysinfo/CpuidDecoding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

namespace {

struct SignatureCase {
  uint32_t Eax;
  uint32_t Stepping, BaseModel, BaseFamily, Type, ExtendedModel, ExtendedFamily;
  uint32_t Family, Model, ShownFamily;
};

// The extended fields count only for base family 15: identification adds the
// extended family, the text writes its digits in front of the base family.
const SignatureCase SignatureCases[] = {
    {0x00000686, 6, 8, 6, 0, 0, 0, 6, 8, 6},
    {0x00000F29, 9, 2, 15, 0, 0, 0, 15, 2, 15},
    {0x00020F32, 2, 3, 15, 0, 2, 0, 15, 0x23, 15},
    {0x00A00F11, 1, 1, 15, 0, 0, 10, 25, 1, 0xAF},
    {0x000206A7, 7, 10, 6, 0, 2, 0, 6, 10, 6},
    {0x00003F41, 1, 4, 15, 3, 0, 0, 15, 4, 15},
    {0x0FF00000, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0},
    {0xFFFFFFFF, 15, 15, 15, 3, 15, 0xFF, 270, 255, 0xFFF},
};

TEST(CpuSignature, DecodesEveryField) {
  for (const SignatureCase& c : SignatureCases) {
    const CpuSignature s = CpuSignature::Decode(c.Eax);
    EXPECT_EQ(s.Stepping, c.Stepping) << std::hex << c.Eax;
    EXPECT_EQ(s.BaseModel, c.BaseModel) << std::hex << c.Eax;
    EXPECT_EQ(s.BaseFamily, c.BaseFamily) << std::hex << c.Eax;
    EXPECT_EQ(s.Type, c.Type) << std::hex << c.Eax;
    EXPECT_EQ(s.ExtendedModel, c.ExtendedModel) << std::hex << c.Eax;
    EXPECT_EQ(s.ExtendedFamily, c.ExtendedFamily) << std::hex << c.Eax;
    EXPECT_EQ(s.Family(), c.Family) << std::hex << c.Eax;
    EXPECT_EQ(s.Model(), c.Model) << std::hex << c.Eax;
    EXPECT_EQ(s.ShownFamily(), c.ShownFamily) << std::hex << c.Eax;
  }
}

TEST(CpuidField, TakesItsBitsOnly) {
  EXPECT_EQ(cpuid::EbxInitialApicId.Of(0xAB123456), 0xABu);
  EXPECT_EQ(cpuid::EbxLogicalProcessors.Of(0xAB123456), 0x12u);
  EXPECT_EQ(cpuid::Leaf4EaxCoresLessOne.Of(0xFC000000), 63u);
  EXPECT_EQ(cpuid::Ext6EcxL2KB.Of(0x02008140), 0x0200u);
  EXPECT_EQ(cpuid::Leaf2EaxQueryCount.Of(0x665B5001), 1u);
  EXPECT_TRUE(cpuid::EdxMmx.In(1u << 23));
  EXPECT_FALSE(cpuid::EdxMmx.In(~(1u << 23)));
}

// Every byte has at most one row per cache, and the rows of one byte stand
// together, so the table reads as the list of descriptors it is.
TEST(CacheDescriptors, OneRowPerByteAndCacheInByteOrder) {
  std::set<std::pair<uint8_t, CacheLevel>> seen;
  for (size_t i = 0; i < std::size(CacheDescriptors); ++i) {
    const CacheDescriptor& d = CacheDescriptors[i];
    EXPECT_TRUE(seen.insert({d.Code, d.Level}).second) << std::hex << int(d.Code);
    if (i > 0) {
      EXPECT_LE(CacheDescriptors[i - 1].Code, d.Code) << std::hex << int(d.Code);
    }
  }
}

}  // namespace
