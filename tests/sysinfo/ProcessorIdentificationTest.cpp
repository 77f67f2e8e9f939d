/*
 * Checks processor identification against prepared CPUID answers, from the vendor text through
 * flags, cache sizes and target class to the globals filled at start-up. Most tests build a replay
 * source with the fixtures, pass it to IdentifyProcessor and compare the resulting CpuInfo; table
 * rows hold the inputs beside the expected values. Derived sources add a faulting SSE probe, a
 * missing CPUID instruction or an exception at a chosen leaf. The hardware tests ask the real
 * processor, and the last group covers the text format of dumps and its refusals. Tests that
 * replace the active source or the globals put them back, because later tests in the same process
 * read them.
 */
#include "sysinfo/ProcessorIdentification.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/X87.h"
#include "sysinfo/CpuidReplay.h"
#include "tests/sysinfo/CpuidFixtures.h"

using namespace cpuid_fixtures;

namespace {

// The features that give Blended_MMX when no named class applies; rows add SSE bits to it to reach
// the higher classes.
constexpr uint32_t Blended = EdxFpu | EdxCmov | EdxMmx;

// Joins the names in enumeration order with single blanks, so expected texts must list them in
// that order. No flags gives an empty string.
std::string Flags(const CpuFeatures& f) {
  std::string names;
  for (int bit = 0; bit < CpuFeatureCount; ++bit)
    if (f.Has(static_cast<CpuFeature>(bit))) names += std::string(names.empty() ? "" : " ") + CpuFeatureNames[bit];
  return names;
}

// ---- target classes and vendor rules -----------------------------------------------

struct TargetCase {
  const char* Name;
  const char* Vendor;
  // Leaf-1 EAX. The next two fields are EDX before ECX, although CpuidRegisters takes ECX first.
  uint32_t Eax;
  uint32_t Edx;
  uint32_t Ecx;
  uint8_t Family;
  // For base family 15 the extended model goes in front: Signature(15, 11, 1, 0, 2) gives 2 * 16 +
  // 11 = 43, while BaseModel stays 11. For family 6 it is left out, so both are equal.
  uint8_t Model;
  uint8_t BaseModel;
  CpuVendor ExpectedVendor;
  // Compared as text with TargetNames, so a failure shows the class name instead of an index.
  const char* Target;
};

// A case shows as its name in test lists and failure messages, not as its
// raw bytes (which hold addresses and change from build to build).
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.Name; }

class TargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetTest, IdentifiesAndClassifies) {
  const TargetCase& c = GetParam();
  // Leaf 0 reports 1 as the highest standard leaf, so these rows carry no cache descriptors, and
  // the extended leaves are simply not supplied.
  ReplayCpuidSource source = Replay({{0, Leaf0(1, c.Vendor)}, {1, {c.Eax, 0, c.Ecx, c.Edx}}});
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(cpu.Vendor, c.ExpectedVendor);
  EXPECT_EQ(cpu.Signature, c.Eax);
  EXPECT_EQ(cpu.Family, c.Family);
  EXPECT_EQ(cpu.Model, c.Model);
  EXPECT_EQ(cpu.BaseModel, c.BaseModel);
  EXPECT_STREQ(TargetNames[ClassifyTarget(cpu)], c.Target);
}

// Named Intel classes go by family and model alone: Northwood and Presler stay even with no
// feature bits. The full model counts, so extended model 1 with base model 2 is 18 and falls to
// Blended_SSE2. AMD_64X2 needs SSE3 besides the model; without it the same signature is AMD_64.
// Among the blended classes SSE is enough by itself, whereas MMX with CMOV but no FPU still gives
// RTLReplacement. The named Intel rules must not apply to another vendor, which the last two rows
// check.
const TargetCase TargetCases[] = {
    {"NoFeatures", "GenuineIntel", Signature(5, 2, 1), 0, 0, 5, 2, 2, VendorIntel, "RTLReplacement"},
    {"FpuCmov", "GenuineIntel", Signature(6, 1, 9), EdxFpu | EdxCmov, 0, 6, 1, 1, VendorIntel, "Blended_IA32"},
    {"CmovWithoutFpu", "GenuineIntel", Signature(6, 1, 9), EdxCmov | EdxMmx, 0, 6, 1, 1, VendorIntel,
     "RTLReplacement"},
    {"FpuCmovMmx", "AuthenticAMD", Signature(6, 4, 2), Blended, 0, 6, 4, 4, VendorAmd, "Blended_MMX"},
    {"Sse", "GenuineIntel", Signature(6, 8, 6), EdxSse, 0, 6, 8, 8, VendorIntel, "Blended_SSE"},
    {"Sse2", "GenuineIntel", Signature(6, 15, 6), Blended | EdxSse | EdxSse2, 0, 6, 15, 15, VendorIntel,
     "Blended_SSE2"},
    {"DothanWithoutSse2", "GenuineIntel", Signature(6, 13, 8), Blended, 0, 6, 13, 13, VendorIntel, "Dothan"},
    {"Yonah", "GenuineIntel", Signature(6, 14, 8), Blended | EdxSse | EdxSse2, EcxSse3, 6, 14, 14, VendorIntel,
     "Yonah"},
    {"Family6IgnoresExtendedModel", "GenuineIntel", Signature(6, 7, 3, 0, 1), Blended | EdxSse, 0, 6, 7, 7,
     VendorIntel, "Blended_SSE"},
    {"Willamette", "GenuineIntel", Signature(15, 0, 7), Blended | EdxSse | EdxSse2, 0, 15, 0, 0, VendorIntel,
     "Northwood"},
    {"Northwood", "GenuineIntel", Signature(15, 2, 9), Blended | EdxSse | EdxSse2, 0, 15, 2, 2, VendorIntel,
     "Northwood"},
    {"NorthwoodWithoutFeatures", "GenuineIntel", Signature(15, 2, 9), 0, 0, 15, 2, 2, VendorIntel, "Northwood"},
    {"NorthwoodModel1", "GenuineIntel", Signature(15, 1, 2), Blended | EdxSse | EdxSse2, 0, 15, 1, 1, VendorIntel,
     "Northwood"},
    // Models 3, 4 and 5 of family 15 have no class of their own.
    {"PrescottModel3", "GenuineIntel", Signature(15, 3, 4), Blended | EdxSse | EdxSse2, EcxSse3, 15, 3, 3,
     VendorIntel, "Blended_SSE2"},
    {"PrescottModel3WithoutSse", "GenuineIntel", Signature(15, 3, 4), Blended, 0, 15, 3, 3, VendorIntel,
     "Blended_MMX"},
    {"PrescottModel4", "GenuineIntel", Signature(15, 4, 1), Blended | EdxSse | EdxSse2, EcxSse3, 15, 4, 4,
     VendorIntel, "Blended_SSE2"},
    {"Family15Model5", "GenuineIntel", Signature(15, 5, 1), Blended | EdxSse | EdxSse2, EcxSse3, 15, 5, 5,
     VendorIntel, "Blended_SSE2"},
    {"Presler", "GenuineIntel", Signature(15, 6, 5), Blended | EdxSse | EdxSse2, EcxSse3, 15, 6, 6, VendorIntel,
     "Presler"},
    {"PreslerWithoutFeatures", "GenuineIntel", Signature(15, 6, 5), 0, 0, 15, 6, 6, VendorIntel, "Presler"},
    {"Family15Model7", "GenuineIntel", Signature(15, 7, 1), Blended | EdxSse | EdxSse2, EcxSse3, 15, 7, 7,
     VendorIntel, "Blended_SSE2"},
    {"IntelExtendedModelCounts", "GenuineIntel", Signature(15, 2, 1, 0, 1), Blended | EdxSse | EdxSse2, 0, 15, 18,
     2, VendorIntel, "Blended_SSE2"},
    {"Amd64", "AuthenticAMD", Signature(15, 4, 8), Blended | EdxSse | EdxSse2, 0, 15, 4, 4, VendorAmd, "AMD_64"},
    {"Amd64X2", "AuthenticAMD", Signature(15, 11, 1, 0, 2), Blended | EdxSse | EdxSse2, EcxSse3, 15, 43, 11,
     VendorAmd, "AMD_64X2"},
    {"Amd64X2WithoutSse3", "AuthenticAMD", Signature(15, 11, 1, 0, 2), Blended | EdxSse | EdxSse2, 0, 15, 43, 11,
     VendorAmd, "AMD_64"},
    {"Amd64X2BaseModel3", "AuthenticAMD", Signature(15, 3, 2, 0, 2), Blended | EdxSse | EdxSse2, EcxSse3, 15, 35, 3,
     VendorAmd, "AMD_64X2"},
    {"AmdFamily16", "AuthenticAMD", Signature(15, 2, 3, 1, 0), Blended | EdxSse | EdxSse2, EcxSse3, 16, 2, 2,
     VendorAmd, "Blended_SSE2"},
    {"IntelFamily15InOtherVendor", "CentaurHauls", Signature(15, 2, 1), Blended, 0, 15, 2, 2, VendorCentaur,
     "Blended_MMX"},
    {"UnknownVendor", "GenuineFakes", Signature(6, 13, 1), Blended, 0, 6, 13, 13, VendorUnknown, "Blended_MMX"},
};

// The row's name becomes part of the test name, so gtest needs it to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TargetTest, testing::ValuesIn(TargetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- feature flags and their vendor conditions -------------------------------------------

struct FlagCase {
  const char* Name;
  const char* Vendor;
  uint32_t Eax;
  uint32_t Edx;
  uint32_t Ecx;
  // EDX of leaf 0x80000001, the source of the LongMode, MmxExt, Now3DExt and Now3D flags.
  uint32_t ExtendedEdx;
  const char* Flags;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.Name; }

class FlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(FlagTest, DecodesFlags) {
  const FlagCase& c = GetParam();
  // Leaf 0x80000000 reports 0x80000001 as the highest extended leaf, which is just enough for the
  // extended flags to be read.
  ReplayCpuidSource source = Replay({{0, Leaf0(1, c.Vendor)},
                                     {1, {c.Eax, 0, c.Ecx, c.Edx}},
                                     {0x80000000, {0x80000001, 0, 0, 0}},
                                     {0x80000001, {0, 0, 0, c.ExtendedEdx}}});
  EXPECT_EQ(Flags(IdentifyProcessor(source).Features), c.Flags);
}

// For Intel, Sep counts only from signature 0x633 on, after some bits are masked off. 0xC612
// becomes 0x612 and loses the flag; 0x10612 keeps its extended model bit, compares higher than
// 0x633 and has it. AMD gets Sep at 0x612 as well. Monitor is the reverse kind of rule: the same
// ECX bit counts for Intel and is dropped for AMD.
const FlagCase FlagCases[] = {
    {"AllStandard", "AuthenticAMD", Signature(15, 4, 8),
     EdxFpu | EdxTsc | EdxCx8 | EdxSep | EdxCmov | EdxMmx | EdxFxsr | EdxSse | EdxSse2, EcxSse3 | EcxCx16, 0,
     "Fpu Tsc Cx8 Sep Cmov Mmx Fxsr Sse Sse2 Sse3 Cx16"},
    {"Extended", "AuthenticAMD", Signature(6, 4, 2), 0, 0, (1u << 29) | (1u << 22) | (1u << 30) | (1u << 31),
     "LongMode MmxExt Now3DExt Now3D"},
    {"ExtendedForIntelToo", "GenuineIntel", Signature(15, 4, 1), 0, 0, 1u << 29, "LongMode"},
    {"OtherBitsIgnored", "GenuineIntel", Signature(6, 8, 6), EdxHtt | (1u << 9), 1u << 5, 1u << 11, ""},
    {"IntelSepBelow633", "GenuineIntel", 0x612, EdxSep, 0, 0, ""},
    {"IntelSep632", "GenuineIntel", 0x632, EdxSep, 0, 0, ""},
    {"IntelSepAt633", "GenuineIntel", 0x633, EdxSep, 0, 0, "Sep"},
    // The mask keeps the processor type: an OverDrive part 0x1632 keeps Sep.
    {"IntelSepTypeBitsKept", "GenuineIntel", 0x1632, EdxSep, 0, 0, "Sep"},
    {"IntelSepBits14And15Masked", "GenuineIntel", 0xC612, EdxSep, 0, 0, ""},
    {"IntelSepHighBitsMasked", "GenuineIntel", 0xF0000612, EdxSep, 0, 0, ""},
    {"IntelSepExtendedModelCounts", "GenuineIntel", 0x10612, EdxSep, 0, 0, "Sep"},
    {"AmdSepBelow633", "AuthenticAMD", 0x612, EdxSep, 0, 0, "Sep"},
    {"IntelMonitor", "GenuineIntel", Signature(15, 3, 4), 0, EcxMonitor, 0, "Monitor"},
    {"AmdNoMonitor", "AuthenticAMD", Signature(15, 3, 4), 0, EcxMonitor, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlagTest, testing::ValuesIn(FlagCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The answer for 0x80000001 has every EDX bit set, so reading it in spite of the reported limit
// would show up as flags.
TEST(IdentifyProcessorTest, ExtendedLeafBelow80000001GivesNoExtendedStep) {
  ReplayCpuidSource source = Replay({{0, Leaf0(1, "AuthenticAMD")},
                                     {1, {Signature(6, 4, 2), 0, 0, 0}},
                                     {0x80000000, {0x80000000, 0, 0, 0}},
                                     {0x80000001, {0, 0, 0, 0xFFFFFFFF}}});
  EXPECT_EQ(IdentifyProcessor(source).Features.Bits, 0);
}

// Leaf 1 is supplied with all EDX bits set although leaf 0 reports 0 as the highest leaf.
// Signature and flags staying zero shows that the limit is obeyed.
TEST(IdentifyProcessorTest, NoStandardLeafKeepsVendorOnly) {
  ReplayCpuidSource source = Replay({{0, Leaf0(0, "CyrixInstead")}, {1, {Signature(6, 2, 1), 0, 0, 0xFFFFFFFF}}});
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(cpu.Vendor, VendorCyrix);
  EXPECT_EQ(cpu.Signature, 0u);
  EXPECT_EQ(cpu.Features.Bits, 0);
}

// ---- cache sizes --------------------------------------------------------------------

struct CacheCase {
  const char* Name;
  const char* Vendor;
  uint32_t Eax1;  // leaf-1 EAX
  // One entry per query of leaf 2, handed out in this order.
  std::vector<CpuidRegisters> Leaf2;
  // Expected sizes in KB; 0 means that no descriptor set the size.
  uint16_t L1Code, L1Data, L2, L3;
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.Name; }

class CacheTest : public testing::TestWithParam<CacheCase> {};

TEST_P(CacheTest, DecodesDescriptors) {
  const CacheCase& c = GetParam();
  // The highest standard leaf is 2 here, which is what lets the descriptors be read at all.
  ReplayCpuidSource source = Replay({{0, Leaf0(2, c.Vendor)}, {1, {c.Eax1, 0, 0, 0}}});
  for (const CpuidRegisters& r : c.Leaf2) source.Add(2, r);
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(cpu.L1CodeKB, c.L1Code);
  EXPECT_EQ(cpu.L1DataKB, c.L1Data);
  EXPECT_EQ(cpu.L2KB, c.L2);
  EXPECT_EQ(cpu.L3KB, c.L3);
}

// The low byte of EAX is the query count and not a descriptor; the other bytes apply from low to
// high through EAX, EBX, ECX and EDX, and a later one overwrites an earlier one. In
// LaterByteOverwrites, 41, 42 and 7D set level 2 to 128, 256 and then 2048. Descriptor 40 clears
// level 3 only if a level 2 size is already known: 29, 40, 41 keeps 4096, but 29, 41, 40 gives 0.
// Descriptors 70 and 80 depend on the vendor.
const CacheCase CacheCases[] = {
    {"CountZeroDecodesNothing", "GenuineIntel", 0x686, {{0x0C080600, 0x00000043, 0x29000000, 0x0000002C}}, 0, 0, 0,
     0},
    {"OneQuery", "GenuineIntel", 0x686, {{0x03020101, 0, 0, 0x0C040843}}, 16, 16, 512, 0},
    {"CountByteIsNoDescriptor", "GenuineIntel", 0x686, {{0x00000006, 0, 0, 0}}, 0, 0, 0, 0},
    {"AllRegistersLowByteFirst", "GenuineIntel", 0xF29,
     {{0x3C0A0601, 0x2C224044, 0x30662345, 0x0C087F29}}, 16, 16, 512, 4096},
    {"LaterByteOverwrites", "GenuineIntel", 0x686, {{0x00424101, 0x0000007D, 0, 0}}, 0, 0, 2048, 0},
    {"CountTwoAppliesSecondAfterFirst", "GenuineIntel", 0x6F6,
     {{0x00004302, 0, 0, 0}, {0x00000002 | 0x00008700, 0x00000000, 0, 0}}, 0, 0, 1024, 0},
    {"Bit31NotConsulted", "GenuineIntel", 0x6F6, {{0x80004301, 0x80000029, 0, 0}}, 0, 0, 512, 4096},
    {"Descriptor40BeforeLevel2LeavesLevel3", "GenuineIntel", 0xF29, {{0x00402901, 0x00000041, 0, 0}}, 0, 0, 128,
     4096},
    {"Descriptor40AfterLevel2ClearsLevel3", "GenuineIntel", 0xF29, {{0x00412901, 0x00000040, 0, 0}}, 0, 0, 128, 0},
    {"Descriptor40AfterLevel2InSecondQuery", "GenuineIntel", 0xF29,
     {{0x00422502, 0, 0, 0}, {0x00004002, 0, 0, 0}}, 0, 0, 256, 0},
    {"Descriptor70Intel", "GenuineIntel", 0xF29, {{0x00007001, 0, 0, 0}}, 12, 0, 0, 0},
    {"Descriptor70Cyrix", "CyrixInstead", 0x520, {{0x00007001, 0, 0, 0}}, 0, 0, 0, 0},
    {"Descriptor70Nsc", "Geode by NSC", 0x540, {{0x00007001, 0, 0, 0}}, 0, 0, 0, 0},
    {"Descriptor80Cyrix", "CyrixInstead", 0x520, {{0x00008001, 0, 0, 0}}, 8, 8, 0, 0},
    {"Descriptor80Nsc", "Geode by NSC", 0x540, {{0x00008001, 0, 0, 0}}, 8, 8, 0, 0},
    {"Descriptor80Intel", "GenuineIntel", 0x686, {{0x00008001, 0, 0, 0}}, 0, 0, 0, 0},
    {"TraceCacheAndLevel1", "GenuineIntel", 0xF29, {{0x00727101, 0x00006860, 0x00000030, 0x0000000A}}, 32, 8, 0, 0},
    {"UnknownBytesChangeNothing", "GenuineIntel", 0x686, {{0xFFFEFD01, 0xB0B1B2B3, 0x50515253, 0x01020304}}, 0, 0,
     0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CacheTest, testing::ValuesIn(CacheCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Leaf 2 is asked exactly as often as its count says.
TEST(CacheDescriptorTest, QueriesLeaf2CountTimes) {
  // Counts on the way to the base class, so the answers remain those of an ordinary replay.
  struct Counting : ReplayCpuidSource {
    int Leaf2Queries = 0;
    CpuidRegisters Query(uint32_t leaf) override {
      if (leaf == 2) ++Leaf2Queries;
      return ReplayCpuidSource::Query(leaf);
    }
  };
  Counting source;
  source.Add(0, Leaf0(2, "GenuineIntel"));
  // One stored answer serves all three queries, as a replay starts over when a leaf's answers run
  // out. The count of 3 includes the query that delivered it.
  source.Add(2, {0x00000003, 0, 0, 0});
  IdentifyProcessor(source);
  EXPECT_EQ(source.Leaf2Queries, 3);
}

struct ExtendedCacheCase {
  const char* Name;
  const char* Vendor;
  uint32_t Eax1;
  // EAX of leaf 0x80000000. Below 0x80000006 neither extended cache leaf is used, not even
  // 0x80000005.
  uint32_t MaxExtended;
  uint16_t L1Code, L1Data, L2;
};

void PrintTo(const ExtendedCacheCase& c, std::ostream* os) { *os << c.Name; }

class ExtendedCacheTest : public testing::TestWithParam<ExtendedCacheCase> {};

// Leaf 2 says 16/16/256; 0x80000005 says 64 code / 32 data; 0x80000006 ECX 0x01804140.
TEST_P(ExtendedCacheTest, OverwritesLeaf2) {
  const ExtendedCacheCase& c = GetParam();
  // The level 1 sizes are the top bytes of leaf 0x80000005: ECX 0x20 is 32 KB of data and EDX 0x40
  // is 64 KB of code. Level 2 is normally the upper half of ECX in 0x80000006, 0x0180 or 384 KB.
  ReplayCpuidSource source = Replay({{0, Leaf0(2, c.Vendor)},
                                     {1, {c.Eax1, 0, 0, 0}},
                                     {2, {0x00000801, 0x0000000C, 0, 0x00000082}},
                                     {0x80000000, {c.MaxExtended, 0, 0, 0}},
                                     {0x80000005, {0, 0, 0x20000000, 0x40000000}},
                                     {0x80000006, {0, 0, 0x01804140, 0}}});
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(cpu.L1CodeKB, c.L1Code);
  EXPECT_EQ(cpu.L1DataKB, c.L1Data);
  EXPECT_EQ(cpu.L2KB, c.L2);
}

// Exceptions to the plain reading. AMD signature 630 gets 64 KB of level 2 whatever ECX says,
// judged by the low twelve bits, so 0x00F03630 counts and 0x631 does not. Centaur models 7 and 8
// take the size from the top byte of ECX: 0x01804140 gives 1 instead of 0x0180. Intel and Cyrix
// keep their leaf 2 level 1 sizes and take only level 2 from the extended leaves.
const ExtendedCacheCase ExtendedCacheCases[] = {
    {"BelowLeaf80000006", "AuthenticAMD", Signature(6, 4, 2), 0x80000005, 16, 16, 256},
    {"Amd", "AuthenticAMD", Signature(6, 4, 2), 0x80000006, 64, 32, 0x0180},
    {"Amd630", "AuthenticAMD", 0x630, 0x80000008, 64, 32, 64},
    {"Amd630TypeAndExtendedBitsIgnored", "AuthenticAMD", 0x00F03630, 0x80000008, 64, 32, 64},
    {"Amd631", "AuthenticAMD", 0x631, 0x80000008, 64, 32, 0x0180},
    {"IntelKeepsLevel1", "GenuineIntel", Signature(6, 13, 6), 0x80000008, 16, 16, 0x0180},
    {"CyrixKeepsLevel1", "CyrixInstead", Signature(6, 2, 1), 0x80000006, 16, 16, 0x0180},
    {"CentaurModel7", "CentaurHauls", Signature(6, 7, 3), 0x80000006, 64, 32, 0x01},
    {"CentaurModel8", "CentaurHauls", Signature(6, 8, 1), 0x80000006, 64, 32, 0x01},
    {"CentaurModel9", "CentaurHauls", Signature(6, 9, 1), 0x80000006, 64, 32, 0x0180},
    {"Transmeta", "GenuineTMx86", Signature(5, 4, 3), 0x80000006, 64, 32, 0x0180},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExtendedCacheTest, testing::ValuesIn(ExtendedCacheCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the XMM probe, missing CPUID, failures ---------------------------------------------

// A processor whose operating system has not enabled the SSE state: the probe
// instruction faults for real (an undefined opcode here).
class SseStateOff : public ReplayCpuidSource {
 public:
  explicit SseStateOff(const ReplayCpuidSource& answers) : ReplayCpuidSource(answers) {}
  int Probes = 0;
  __attribute__((noinline)) void ExecuteXmmProbe() override {
    // Counted before the faulting instruction, since control does not come back past it.
    ++Probes;
    asm volatile("ud2");
  }
};

// Sse, Sse2 and Sse3 must go, while Cx16 from the same register as Sse3 stays. The level 2 size
// comes from a later extended leaf, 0x02000000 >> 16 = 0x0200, and so proves that the work
// continued.
TEST(XmmProbeTest, FaultRemovesTheThreeSseFlagsOnly) {
  SseStateOff source(Replay({{0, Leaf0(1, "AuthenticAMD")},
                             {1, {Signature(15, 4, 8), 0, EcxSse3 | EcxCx16, Blended | EdxSse | EdxSse2 | EdxTsc}},
                             {0x80000000, {0x80000006, 0, 0, 0}},
                             {0x80000001, {0, 0, 0, 1u << 29}},
                             {0x80000006, {0, 0, 0x02000000, 0}}}));
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(source.Probes, 1);
  EXPECT_EQ(Flags(cpu.Features), "Fpu Tsc Cmov Mmx Cx16 LongMode");
  EXPECT_EQ(cpu.L2KB, 0x0200) << "identification goes on after the fault";
  // Recovering from a processor fault must also leave the x87 control word at the tool's own
  // setting.
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
}

// The generic model 11 is classed by its flags and drops from SSE to MMX once they are removed.
// Model 13 is classed by family and model, so losing the flags changes nothing.
TEST(XmmProbeTest, FaultGivesBlendedMmxButNamedIntelClassStays) {
  SseStateOff generic(Replay({{0, Leaf0(1, "GenuineIntel")}, {1, {Signature(6, 11, 1), 0, 0, Blended | EdxSse}}}));
  EXPECT_STREQ(TargetNames[ClassifyTarget(IdentifyProcessor(generic))], "Blended_MMX");
  SseStateOff dothan(
      Replay({{0, Leaf0(1, "GenuineIntel")}, {1, {Signature(6, 13, 6), 0, 0, Blended | EdxSse | EdxSse2}}}));
  EXPECT_STREQ(TargetNames[ClassifyTarget(IdentifyProcessor(dothan))], "Dothan");
}

// The Sse flag alone decides whether the probe runs. With only Sse2 and Sse3 reported it is
// skipped, and both flags survive.
TEST(XmmProbeTest, NotRunWithoutSse) {
  SseStateOff source(Replay({{0, Leaf0(1, "GenuineIntel")}, {1, {Signature(6, 11, 1), 0, EcxSse3, EdxSse2}}}));
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(source.Probes, 0);
  EXPECT_EQ(Flags(cpu.Features), "Sse2 Sse3");
}

class NoCpuid : public CpuidSource {
 public:
  explicit NoCpuid(bool fpu) : fpu_(fpu) {}
  bool CpuidSupported() override { return false; }
  bool FpuPresent() override { return fpu_; }
  CpuidRegisters Query(uint32_t) override {
    ++Queries;
    // An answer full of set bits, so that a query made in spite of the missing instruction would
    // leave visible flags.
    return {1, 0, 0, 0xFFFFFFFF};
  }
  void ExecuteXmmProbe() override {}
  int Queries = 0;

 private:
  bool fpu_;
};

// The FPU flag has its own check and does not depend on CPUID. By itself it is not enough for a
// blended class.
TEST(NoCpuidTest, FpuAloneAndRtlReplacement) {
  NoCpuid source(true);
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(source.Queries, 0);
  EXPECT_EQ(Flags(cpu.Features), "Fpu");
  EXPECT_EQ(cpu.Vendor, VendorUnknown);
  EXPECT_STREQ(TargetNames[ClassifyTarget(cpu)], "RTLReplacement");
}

TEST(NoCpuidTest, NoFpuLeavesEverythingZero) {
  NoCpuid source(false);
  EXPECT_EQ(IdentifyProcessor(source), CpuInfo{});
}

// A failing source ends the identification silently with what it found.
class FailsAtLeaf : public ReplayCpuidSource {
 public:
  FailsAtLeaf(const ReplayCpuidSource& answers, uint32_t leaf) : ReplayCpuidSource(answers), leaf_(leaf) {}
  CpuidRegisters Query(uint32_t leaf) override {
    // Thrown before the base class is asked, so nothing of this leaf reaches the identification.
    if (leaf == leaf_) throw std::runtime_error("no answer");
    return ReplayCpuidSource::Query(leaf);
  }

 private:
  uint32_t leaf_;
};

// The failure comes at the first extended leaf, after leaves 0, 1 and 2 were used. Descriptor 08
// has therefore already set 16 KB of level 1 code, and the exception must not reach the caller.
TEST(IdentifyProcessorTest, ExceptionKeepsWhatWasFound) {
  FailsAtLeaf source(Replay({{0, Leaf0(2, "GenuineIntel")},
                             {1, {Signature(6, 13, 6), 0, 0, Blended | EdxSse | EdxSse2}},
                             {2, {0x00000801, 0, 0, 0}}}),
                     0x80000000);
  const CpuInfo cpu = IdentifyProcessor(source);
  EXPECT_EQ(cpu.Vendor, VendorIntel);
  EXPECT_EQ(cpu.Model, 13);
  EXPECT_EQ(cpu.L1CodeKB, 16);
  EXPECT_EQ(Flags(cpu.Features), "Fpu Cmov Mmx Sse Sse2");
  EXPECT_STREQ(TargetNames[ClassifyTarget(cpu)], "Dothan");
}

// ---- vendor texts ---------------------------------------------------------------------

TEST(MatchVendorTest, EverySignatureAndNothingElse) {
  // Starts at 1 because index 0 is the unknown vendor, which has no signature to match. Vendor
  // values double as indexes into the tables.
  for (int v = 1; v < VendorCount; ++v) {
    EXPECT_EQ(MatchVendor(VendorSignatures[v]), v) << VendorSignatures[v];
    ReplayCpuidSource source = Replay({{0, Leaf0(0, VendorSignatures[v])}});
    EXPECT_EQ(IdentifyProcessor(source).Vendor, v) << VendorSignatures[v];
  }
  // Near misses: a blank or letter too many, wrong case, or one character short. The match must be
  // exact in length and case.
  for (const char* other : {"", "GenuineIntel ", "GenuineIntelX", "genuineintel", "UMC UMC UMC", "AuthenticAM"})
    EXPECT_EQ(MatchVendor(other), VendorUnknown) << '"' << other << '"';
}

// The text lies in EBX, EDX, ECX, in that order, not in register order. Leaf0 pads short texts
// with zeros, and VendorText stops at the first one.
TEST(VendorTextTest, RegisterOrderAndEarlyNul) {
  EXPECT_EQ(VendorText(Leaf0(0, "GenuineIntel")), "GenuineIntel");
  EXPECT_EQ(VendorText(Leaf0(0, "UMC UMC UMC ")), "UMC UMC UMC ");
  EXPECT_EQ(VendorText(Leaf0(0, "Short")), "Short");
  ReplayCpuidSource source = Replay({{0, Leaf0(0, "UMC UMC UMC")}});
  EXPECT_EQ(IdentifyProcessor(source).Vendor, VendorUnknown) << "the twelfth character is a blank";
}

TEST(TablesTest, NamesByIndex) {
  EXPECT_STREQ(VendorNames[0], "Unknown");
  EXPECT_STREQ(VendorNames[2], "Centaur (VIA)");
  EXPECT_STREQ(VendorNames[9], "National Semiconductor");
  EXPECT_STREQ(VendorNames[10], "SiS");
  EXPECT_STREQ(TargetNames[0], "RTLReplacement");
  EXPECT_STREQ(TargetNames[10], "AMD_64X2");
  // Leaf 0 delivers three registers of four bytes, so a signature of another length could never
  // match.
  for (int v = 1; v < VendorCount; ++v) EXPECT_EQ(std::string(VendorSignatures[v]).size(), 12u) << v;
}

// ---- this processor ---------------------------------------------------------------------

TEST(HardwareTest, CpuidAndFpuPresentAndControlWordKept) {
  EXPECT_TRUE(CpuidSupported());
  // Read before FpuPresent runs, because the FPU test must hand back the control word it found.
  const uint16_t before = GetX87ControlWord();
  EXPECT_TRUE(FpuPresent());
  EXPECT_EQ(GetX87ControlWord(), before);
}

TEST(HardwareTest, ActiveSourceIsReplaceable) {
  const CpuidRegisters real = HardwareCpuidSource().Query(0);
  EXPECT_EQ(QueryCpuid(0), real);
  {
    ReplayCpuidSource replay = Replay({{0, Leaf0(7, "RiseRiseRise")}});
    // Declared after the replay and so destroyed before it: the previous source is active again
    // while the replay still exists.
    CpuidSourceScope scope(replay);
    EXPECT_EQ(&ActiveCpuidSource(), &replay);
    EXPECT_EQ(VendorText(QueryCpuid(0)), "RiseRiseRise");
  }
  EXPECT_EQ(QueryCpuid(0), real);
}

// What this processor says of itself, read here without the identification.
TEST(HardwareTest, StartUpFillsGlobalsOnce) {
  InitializeProcessorIdentification();
  const CpuInfo first = CurrentCpu;
  const CpuidRegisters leaf0 = HardwareCpuidSource().Query(0);
  const CpuidRegisters leaf1 = HardwareCpuidSource().Query(1);
  // Thirteen bytes, so that the twelve characters end in a zero.
  char vendor[13] = {};
  std::memcpy(vendor, &leaf0.Ebx, 4);
  std::memcpy(vendor + 4, &leaf0.Edx, 4);
  std::memcpy(vendor + 8, &leaf0.Ecx, 4);
  // Other vendors are accepted without a check, so the test also runs on processors of other
  // makes.
  if (std::string(vendor) == "GenuineIntel") {
    EXPECT_EQ(first.Vendor, VendorIntel);
  } else if (std::string(vendor) == "AuthenticAMD") {
    EXPECT_EQ(first.Vendor, VendorAmd);
  }
  EXPECT_EQ(first.Signature, leaf1.Eax);
  // Bits 4 to 7 without the extended model: 0x000206A7 gives 10.
  EXPECT_EQ(first.BaseModel, (leaf1.Eax >> 4) & 0xF);
  EXPECT_TRUE(first.Features.Has(CpuFeature::Fpu));
  // Linux enables the SSE state, so the probe keeps what leaf 1 reports.
  EXPECT_EQ(first.Features.Has(CpuFeature::Sse2), ((leaf1.Edx >> 26) & 1) != 0);
  EXPECT_EQ(CurrentTarget, ClassifyTarget(first));
  // A vendor unlike the real one. If the second call identified again, CurrentCpu would change and
  // the comparison below would fail.
  ReplayCpuidSource replay = Replay({{0, Leaf0(1, "RiseRiseRise")}});
  CpuidSourceScope scope(replay);
  InitializeProcessorIdentification();
  EXPECT_EQ(CurrentCpu, first) << "a second start-up step must not identify again";
}

// The two steps of start-up read the active source and fill the globals.
TEST(StartUpStepTest, IdentifyAndClassifyFillTheGlobalsFromTheActiveSource) {
  // The globals belong to the whole process, so they are saved here and restored at the end. The
  // checks in between are EXPECT and not ASSERT, so a failure does not skip the restoring.
  const CpuInfo savedCpu = CurrentCpu;
  const CpuTarget savedTarget = CurrentTarget;
  {
    ReplayCpuidSource dothan =
        Replay({{0, Leaf0(1, "GenuineIntel")}, {1, {Signature(6, 13, 8), 0, 0, Blended | EdxSse | EdxSse2}}});
    CpuidSourceScope scope(dothan);
    // Must come before ClassifyTarget, which takes no argument and classifies the processor just
    // stored.
    IdentifyProcessor();
    ClassifyTarget();
  }
  EXPECT_EQ(CurrentCpu.Vendor, VendorIntel);
  EXPECT_EQ(CurrentCpu.Family, 6);
  EXPECT_EQ(CurrentCpu.Model, 13);
  EXPECT_EQ(Flags(CurrentCpu.Features), "Fpu Cmov Mmx Sse Sse2");
  EXPECT_STREQ(TargetNames[CurrentTarget], "Dothan");
  CurrentCpu = savedCpu;
  CurrentTarget = savedTarget;
}

// ---- the dump format ----------------------------------------------------------------------

TEST(ReplayTest, RepeatedLeavesAnswerInTurnAndMissingLeavesAnswerZero) {
  // The text also covers what the format tolerates: comments after an answer, leading blanks,
  // empty lines, a carriage return at the line end, short numbers, and hex digits in either case.
  ReplayCpuidSource source = ReplayCpuidSource::Parse(
      "# comment line\n"
      "\n"
      "leaf 00000002 eax=00000002 ebx=1 ecx=0 edx=0   # first\n"
      "  leaf 2 eax=00000002 ebx=2 ecx=0 edx=0\n"
      "leaf 80000000 eax=80000008 ebx=0 ecx=0 edx=0\r\n"
      "leaf 1 eax=abcdef01 ebx=FFFFFFFF ecx=0 edx=0\n",
      "x.dump");
  EXPECT_EQ(source.Query(2).Ebx, 1u);
  EXPECT_EQ(source.Query(2).Ebx, 2u);
  // The third query starts over with the first of the two answers.
  EXPECT_EQ(source.Query(2).Ebx, 1u);
  EXPECT_EQ(source.Query(0x80000000).Eax, 0x80000008u);
  EXPECT_EQ(source.Query(1), (CpuidRegisters{0xABCDEF01, 0xFFFFFFFF, 0, 0}));
  EXPECT_EQ(source.Query(0), CpuidRegisters{});
  EXPECT_EQ(source.Query(0x80000001), CpuidRegisters{});
}

TEST(ReplayTest, MalformedLinesNameFileAndLine) {
  // Each line breaks one rule: a field missing, one too many, a wrong keyword, swapped fields,
  // nine digits, a 0x prefix, a leaf that is not hex, and an empty value.
  const char* bad[] = {
      "leaf 1 eax=0 ebx=0 ecx=0",             "leaf 1 eax=0 ebx=0 ecx=0 edx=0 edx=0", "leef 1 eax=0 ebx=0 ecx=0 edx=0",
      "leaf 1 ebx=0 eax=0 ecx=0 edx=0",       "leaf 1 eax=123456789 ebx=0 ecx=0 edx=0", "leaf 1 eax=0x1 ebx=0 ecx=0 edx=0",
      "leaf G eax=0 ebx=0 ecx=0 edx=0",       "leaf 1 eax= ebx=0 ecx=0 edx=0",
  };
  for (const char* line : bad) {
    try {
      // The bad line is the third, after a comment and a valid answer, so the expected
      // "cpu.dump:3:" also proves that comment lines are counted.
      ReplayCpuidSource::Parse(std::string("# ok\nleaf 0 eax=0 ebx=0 ecx=0 edx=0\n") + line + "\n", "cpu.dump");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ECpuidDumpError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cpu.dump:3:", 0), 0u) << e.what();
    }
  }
}

// A file that cannot be opened is an operating system error and must not be reported as a
// malformed dump.
TEST(ReplayTest, MissingFileIsAnOsError) {
  EXPECT_THROW(ReplayCpuidSource::FromFile("/nonexistent/cpu.dump"), EOSError);
}

// The message of a refused dump, or "accepted".
template <typename Load>
std::string Refusal(Load load) {
  // Other exception types pass through and fail the calling test, so "accepted" cannot hide them.
  try {
    load();
    return "accepted";
  } catch (const ECpuidDumpError& e) {
    return e.what();
  }
}

TEST(ReplayTest, TextWithoutAnswersIsRefused) {
  // Blank lines and comments alone hold no answer. The message names the file without a line
  // number, as no single line is at fault.
  for (const char* text : {"", "\n", "# only a comment\n", "  \t\r\n# one\n\n#two"}) {
    EXPECT_EQ(Refusal([&] { ReplayCpuidSource::Parse(text, "cpu.dump"); }).rfind("cpu.dump: no CPUID answers", 0),
              0u)
        << "text: \"" << text << "\"";
  }
}

// A fresh folder for dump files, removed with everything in it.
class DumpFolder {
 public:
  DumpFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cpudump-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string itself, so the path may be taken from it
    // only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~DumpFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = path_ / name;
    // Binary mode keeps the byte count equal to the content's size, which the size limit test
    // relies on. The temporary stream is closed at the end of the statement, so the file is
    // complete before its name is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

TEST(ReplayTest, FolderIsRefusedByName) {
  DumpFolder folder;
  const std::string name = folder.Path().string();
  EXPECT_EQ(Refusal([&] { ReplayCpuidSource::FromFile(name); }), name + ": is a folder, not a CPUID dump file");
}

// The largest dump read is 4 MB; one byte more is refused before parsing.
TEST(ReplayTest, DumpsUpToFourMegabytesAreRead) {
  DumpFolder folder;
  const std::string line = "leaf 0 eax=00000001 ebx=756E6547 ecx=6C65746E edx=49656E69\n";
  // The padding is one long comment. Its '#' and the final newline are the 2 subtracted, so the
  // total is exactly MaxDumpBytes and the single answer still parses.
  const std::string atLimit =
      line + "#" + std::string(ReplayCpuidSource::MaxDumpBytes - line.size() - 2, 'x') + "\n";
  ASSERT_EQ(atLimit.size(), ReplayCpuidSource::MaxDumpBytes);
  const std::string fits = folder.Write("fits.dump", atLimit);
  ReplayCpuidSource source;
  // ASSERT, because the query below means nothing unless the dump was loaded.
  ASSERT_EQ(Refusal([&] { source = ReplayCpuidSource::FromFile(fits); }), "accepted");
  EXPECT_EQ(source.Query(0).Eax, 1u);

  // The extra '#' would be a valid empty comment, so the size is the only possible reason for the
  // refusal.
  const std::string tooBig = folder.Write("big.dump", atLimit + "#");
  EXPECT_EQ(Refusal([&] { ReplayCpuidSource::FromFile(tooBig); }),
            tooBig + ": larger than 4 MB, too big for a CPUID dump");
}

}  // namespace
