/*
 * Checks the texts that describe the processor, the operating system and the build, along with the
 * processor counts behind them. Most processor tests fill a replay source with chosen CPUID
 * answers, install it through CpuidSourceScope and call the function under test, so expected
 * results do not depend on the host. Tables of cases drive the parameterized tests, while a few
 * other tests run on the real machine and compare its texts with separately obtained values. Some
 * tests change process-wide state, namely the numeric locale, LOCPATH, CurrentCpu and
 * CurrentTarget, and must put it back because later tests read it.
 */
#include "sysinfo/SystemDescription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <regex>
#include <semaphore>
#include <set>

#include "platform/Failure.h"
#include "platform/ProcessorThreads.h"
#include "platform/ProgramPath.h"
#include "tests/sysinfo/CpuidFixtures.h"
#include "tests/support/TestFolder.h"

using namespace cpuid_fixtures;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// ---- identification text --------------------------------------------------------------

struct IdentificationCase {
  const char* Name;
  const char* Vendor;
  uint32_t Eax1;
  // Goes into EAX of leaf 0x80000000, the highest extended leaf. The cases with a brand set it to
  // 0x80000004 or more; Coppermine stops at 0x80000003 and gets its name from the model table.
  uint32_t MaxExtended;
  // An empty string is not the same as nullptr: it still adds the brand leaves, and the expected
  // text then starts with the blank before the parenthesis instead of a table name.
  const char* Brand;  // nullptr: no brand leaves in the dump
  const char* Text;
};

// A case shows as its name in test lists and failure messages, not as its
// raw bytes (which hold addresses and change from build to build).
void PrintTo(const IdentificationCase& c, std::ostream* os) { *os << c.Name; }

class IdentificationTextTest : public testing::TestWithParam<IdentificationCase> {};

TEST_P(IdentificationTextTest, Formats) {
  const IdentificationCase& c = GetParam();
  // The source is declared before the scope, so the scope is destroyed first and never refers to a
  // dead source.
  ReplayCpuidSource source =
      Replay({{0, Leaf0(1, c.Vendor)}, {1, {c.Eax1, 0, 0, 0}}, {0x80000000, {c.MaxExtended, 0, 0, 0}}});
  if (c.Brand) AddBrand(source, c.Brand);
  CpuidSourceScope scope(source);
  EXPECT_EQ(CpuIdentificationText(), c.Text);
}

// Signature takes family, model, stepping, extended family, extended model and type. The extended
// fields are put in front as hex digits, not added: Signature(15, 1, 2, 8, 3) shows family 08F and
// model 31, although 15 + 8 is 23. For base family 6 they are dropped, so 0x12 and 1 leave "family
// 6, model 7".
const IdentificationCase IdentificationCases[] = {
    {"Family00F", "GenuineIntel", Signature(15, 2, 9), 0, nullptr,
     "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9)"},
    {"ModelF", "GenuineIntel", Signature(6, 15, 6, 0, 0, 1), 0, nullptr,
     "GenuineIntel, type 1, family 6, model F, stepping 6"},
    {"Family6IgnoresExtendedFields", "GenuineIntel", Signature(6, 7, 3, 0x12, 1), 0, nullptr,
     "Intel Pentium III [Katmai] (GenuineIntel, type 0, family 6, model 7, stepping 3)"},
    {"ExtendedModelAndFamily", "AuthenticAMD", Signature(15, 11, 1, 0, 2, 2), 0, nullptr,
     "AuthenticAMD, type 2, family 00F, model 2B, stepping 1"},
    // The extended family shows as the digits before the base family F, as
    // the extended model does before the model.
    {"ExtendedFamilyDigitsBeforeF", "AuthenticAMD", Signature(15, 1, 1, 0xA, 0), 0, nullptr,
     "AuthenticAMD, type 0, family 0AF, model 01, stepping 1"},
    {"Family23Shows08F", "AuthenticAMD", Signature(15, 1, 2, 8, 3), 0, nullptr,
     "AuthenticAMD, type 0, family 08F, model 31, stepping 2"},
    {"WidestExtendedFamily", "AuthenticAMD", Signature(15, 0, 0, 0xFF, 0), 0, nullptr,
     "AuthenticAMD, type 0, family FFF, model 00, stepping 0"},
    {"ExtendedFamilyFindsNoTableName", "GenuineIntel", Signature(15, 2, 9, 1), 0, nullptr,
     "GenuineIntel, type 0, family 01F, model 02, stepping 9"},
    {"Coppermine", "GenuineIntel", Signature(6, 8, 6), 0x80000003, nullptr,
     "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 6)"},
    {"AmdTableName", "AuthenticAMD", Signature(6, 10, 0), 0, nullptr,
     "AMD Athlon [Barton] (AuthenticAMD, type 0, family 6, model A, stepping 0)"},
    {"NotInTables", "GenuineIntel", Signature(6, 12, 0), 0, nullptr,
     "GenuineIntel, type 0, family 6, model C, stepping 0"},
    {"OtherVendorNoName", "CyrixInstead", Signature(5, 2, 0), 0, nullptr,
     "CyrixInstead, type 0, family 5, model 2, stepping 0"},
    {"BrandLosesLeadingBlanks", "GenuineIntel", Signature(15, 2, 9), 0x80000004,
     "              Intel(R) Pentium(R) 4 CPU 2.80GHz",
     "Intel(R) Pentium(R) 4 CPU 2.80GHz (GenuineIntel, type 0, family 00F, model 02, stepping 9)"},
    {"BrandLosesLeadingControls", "AuthenticAMD", Signature(15, 4, 8), 0x80000008, "\t\x01 AMD  Athlon 64  ",
     "AMD  Athlon 64   (AuthenticAMD, type 0, family 00F, model 04, stepping 8)"},
    {"EmptyBrand", "AuthenticAMD", Signature(15, 4, 8), 0x80000004, "",
     " (AuthenticAMD, type 0, family 00F, model 04, stepping 8)"},
};

// The case name becomes part of the test name, so it has to be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, IdentificationTextTest, testing::ValuesIn(IdentificationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IdentificationTextTest, NoStandardLeafGivesEmptyText) {
  // Leaf 1 holds a valid signature, but leaf 0 reports 0 as the highest standard leaf. The empty
  // result shows that the reported maximum decides, not whether leaf 1 would answer.
  ReplayCpuidSource source = Replay({{0, Leaf0(0, "GenuineIntel")}, {1, {Signature(6, 8, 6), 0, 0, 0}}});
  CpuidSourceScope scope(source);
  EXPECT_EQ(CpuIdentificationText(), "");
}

TEST(BrandTextTest, EndsAtFirstNul) {
  ReplayCpuidSource source;
  // The explicit length 9 keeps the NUL and the "Def" after it; a plain literal would end at the
  // NUL and the test would prove nothing.
  AddBrand(source, std::string("  Abc\0Def", 9));
  EXPECT_EQ(BrandText(source.Query(0x80000002), source.Query(0x80000003), source.Query(0x80000004)), "Abc");
}

TEST(BrandTextTest, FullFortyEightCharacters) {
  // Three leaves of four registers with four bytes each give 48 characters. This brand fills them
  // completely, so no NUL marks its end and the reader must stop by length.
  const std::string brand(48, 'x');
  ReplayCpuidSource source;
  AddBrand(source, brand);
  EXPECT_EQ(BrandText(source.Query(0x80000002), source.Query(0x80000003), source.Query(0x80000004)), brand);
}

TEST(CpuModelNameTest, Tables) {
  EXPECT_EQ(CpuModelName("GenuineIntel", 4, 0), "Intel 486 DX");
  EXPECT_EQ(CpuModelName("GenuineIntel", 4, 1), "Intel 486 DX");
  // A family that has a table can still lack a model; the result is then an empty string, not a
  // neighbouring name.
  EXPECT_EQ(CpuModelName("GenuineIntel", 4, 6), "");
  EXPECT_EQ(CpuModelName("GenuineIntel", 5, 8), "Intel Mobile Pentium MMX");
  EXPECT_EQ(CpuModelName("GenuineIntel", 6, 13), "Intel Pentium M [Dothan]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 0), "Pentium 4 [Willamette]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 1), "Pentium 4 [Willamette]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 2), "Pentium 4 [Northwood]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 3), "Pentium 4 [Prescott]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 4), "Pentium 4 [Prescott]");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 5), "");
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 6), "");
  // Extended digits sit above the low four bits: 31 is 0x1F and the model 18 two lines down is
  // 0x12. Masking either to four bits would wrongly find the row for family 15, model 2.
  EXPECT_EQ(CpuModelName("GenuineIntel", 31, 2), "") << "extended family 1 matches no row";
  EXPECT_EQ(CpuModelName("GenuineIntel", 15, 18), "");
  EXPECT_EQ(CpuModelName("AuthenticAMD", 4, 15), "AMD Am5x86-WB");
  EXPECT_EQ(CpuModelName("AuthenticAMD", 5, 13), "AMD K6-2+ / K6-III+");
  EXPECT_EQ(CpuModelName("AuthenticAMD", 6, 6), "AMD Athlon [Palamino]");
  EXPECT_EQ(CpuModelName("AuthenticAMD", 15, 5), "AMD Athlon 64 FX / Opteron");
  EXPECT_EQ(CpuModelName("AuthenticAMD", 15, 6), "");
  EXPECT_EQ(CpuModelName("CentaurHauls", 6, 7), "");
  EXPECT_EQ(CpuModelName("GenuineIntel", 7, 0), "");
}

// ---- processor counts -----------------------------------------------------------------

struct SuffixCase {
  // Logical counts the whole system, Threads is per core and Cores is per package.
  uint32_t Logical, Threads, Cores;
  const char* Suffix;
};

// The three counts tell the cases apart (and name them in test lists).
void PrintTo(const SuffixCase& c, std::ostream* os) {
  *os << c.Logical << " logical, " << c.Threads << " threads per core, " << c.Cores << " cores per package";
}

class CountSuffixTest : public testing::TestWithParam<SuffixCase> {};

TEST_P(CountSuffixTest, Suffix) {
  const SuffixCase& c = GetParam();
  EXPECT_EQ(ProcessorCountSuffix({c.Logical, c.Threads, c.Cores}), c.Suffix);
}

// Cores are Logical / Threads and packages are Logical / (Threads * Cores), in whole numbers and
// at least 1. For 16, 2, 4 that gives 8 cores and 2 packages; for 3, 2, 8 it gives 1 core and 0
// packages, raised to 1. Logical CPUs are listed only with more than one thread per core, cores
// only with more than one per package, and a single logical processor gives no suffix.
INSTANTIATE_TEST_SUITE_P(Cases, CountSuffixTest,
                         testing::Values(SuffixCase{1, 1, 1, ""}, SuffixCase{1, 2, 4, ""},
                                         SuffixCase{2, 1, 1, ", 2 physical CPUs"},
                                         SuffixCase{2, 1, 2, ", 2 CPU cores, 1 physical CPUs"},
                                         SuffixCase{2, 2, 1, ", 2 logical CPUs, 1 physical CPUs"},
                                         SuffixCase{16, 2, 4, ", 16 logical CPUs, 8 CPU cores, 2 physical CPUs"},
                                         SuffixCase{3, 1, 15, ", 3 CPU cores, 1 physical CPUs"},
                                         SuffixCase{3, 2, 8, ", 3 logical CPUs, 1 CPU cores, 1 physical CPUs"}));

TEST(CpuDescriptionFormatTest, OneDecimalAndSuffix) {
  EXPECT_EQ(FormatCpuDescription("Text", 2445.4144, ""), "Text, 2445.4 MHz");
  // Rounding may carry into the whole part, as 999.96 becomes 1000.0. The point as separator
  // relies on the C numeric locale being in force.
  EXPECT_EQ(FormatCpuDescription("Text", 999.96, ", 2 physical CPUs"), "Text, 1000.0 MHz, 2 physical CPUs");
}

// Counts the calls of the two checks below, so a case can require that the check was skipped as
// well as what it answered.
int oddChecks = 0;
// The comma operator counts the call first and then yields the fixed answer.
bool OddApic(const ProcessorCounts&) { return ++oddChecks, true; }
bool EvenApic(const ProcessorCounts&) { return ++oddChecks, false; }

struct CountCase {
  const char* Name;
  bool Amd;
  std::vector<Answer> Answers;
  // Decides whether several threads per core are really in use: a false answer brings the thread
  // count back to 1.
  ApicCheck Check;
  uint32_t Threads, Cores;
  // Expected number of calls of Check. It is 0 where the leaves alone already settle on one thread
  // per core.
  int Checks;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.Name; }

class CountTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountTest, Counts) {
  const CountCase& c = GetParam();
  ReplayCpuidSource source;
  for (const Answer& a : c.Answers) source.Add(a.Leaf, a.Registers);
  CpuidSourceScope scope(source);
  // The counter is shared by the cases, so it starts from zero here or calls from an earlier case
  // would be included.
  oddChecks = 0;
  // The 8 logical processors are passed in and must come back unchanged; only threads and cores
  // are derived from the leaves.
  const ProcessorCounts counts = c.Amd ? CountAmdProcessors(8, c.Check) : CountOtherProcessors(8, c.Check);
  EXPECT_EQ(counts.LogicalProcessors, 8u);
  EXPECT_EQ(counts.ThreadsPerCore, c.Threads);
  EXPECT_EQ(counts.CoresPerPackage, c.Cores);
  EXPECT_EQ(oddChecks, c.Checks);
}

const uint32_t Htt = EdxHtt;
// Announces extended leaves up to 0x80000008, the one that holds the AMD core count.
const CpuidRegisters Ext8{0x80000008, 0, 0, 0};

// Registers are listed as EAX, EBX, ECX, EDX. Logical processors per package are bits 16 to 23 of
// EBX in leaf 1. AMD cores are the low byte of ECX in leaf 0x80000008 plus 1: 0x00080000 gives 8,
// 0x03 gives 4 cores, so 2 threads. Other vendors take cores from the top six bits of EAX in leaf
// 4 plus 1: 0x1C004121 gives 7 + 1 = 8, and 0x00100000 gives 16 / 8 = 2 threads. The check is
// asked only when the division gives more than one thread.
const CountCase CountCases[] = {
    {"AmdNoStandardLeaf", true, {{0, {0, 0, 0, 0}}, {1, {0, 0x00020000, 0, Htt}}}, OddApic, 1, 1, 0},
    {"AmdNoHtt", true, {{0, {1, 0, 0, 0}}, {1, {0, 0x00020000, 0, 0}}, {0x80000000, Ext8}, {0x80000008, {0, 0, 1, 0}}},
     OddApic, 1, 1, 0},
    {"AmdZeroPerPackage", true, {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, Htt}}, {0x80000000, Ext8}, {0x80000008, {0, 0, 1, 0}}},
     OddApic, 1, 1, 0},
    {"AmdNoLeaf80000008", true,
     {{0, {1, 0, 0, 0}}, {1, {0, 0x00020000, 0, Htt}}, {0x80000000, {0x80000007, 0, 0, 0}}}, OddApic, 1, 1, 0},
    {"AmdDualCore", true,
     {{0, {1, 0, 0, 0}}, {1, {0, 0x00020000, 0, Htt}}, {0x80000000, Ext8}, {0x80000008, {0, 0, 0x01, 0}}}, OddApic,
     1, 2, 0},
    {"AmdThreadsOddApic", true,
     {{0, {1, 0, 0, 0}}, {1, {0, 0x00080000, 0, Htt}}, {0x80000000, Ext8}, {0x80000008, {0, 0, 0x03, 0}}}, OddApic,
     2, 4, 1},
    {"AmdThreadsEvenApic", true,
     {{0, {1, 0, 0, 0}}, {1, {0, 0x00080000, 0, Htt}}, {0x80000000, Ext8}, {0x80000008, {0, 0, 0x03, 0}}}, EvenApic,
     1, 4, 1},
    {"AmdIgnoresLeaf4", true, {{0, {4, 0, 0, 0}}, {4, {0x0C000000, 0, 0, 0}}, {1, {0, 0x00020000, 0, 0}}}, OddApic,
     1, 1, 0},
    {"OtherLeaf4WithoutHtt", false, {{0, {4, 0, 0, 0}}, {4, {0x04000000, 0, 0, 0}}, {1, {0, 0x00100000, 0, 0}}},
     OddApic, 1, 2, 0},
    {"OtherNoLeaf4", false, {{0, {2, 0, 0, 0}}, {4, {0x04000000, 0, 0, 0}}, {1, {0, 0x00020000, 0, Htt}}}, OddApic,
     2, 1, 1},
    {"OtherHyperThreadingOff", false, {{0, {2, 0, 0, 0}}, {1, {0, 0x00020000, 0, Htt}}}, EvenApic, 1, 1, 1},
    {"OtherCoresAndThreads", false,
     {{0, {0xB, 0, 0, 0}}, {4, {0x1C004121, 0, 0, 0}}, {1, {0, 0x00100000, 0, Htt}}}, OddApic, 2, 8, 1},
    {"OtherOneThreadPerCore", false,
     {{0, {0xB, 0, 0, 0}}, {4, {0x1C004121, 0, 0, 0}}, {1, {0, 0x00080000, 0, Htt}}}, OddApic, 1, 8, 0},
    {"OtherZeroPerPackage", false, {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, Htt}}}, OddApic, 1, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CountTest, testing::ValuesIn(CountCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Answers leaf 1 with an APIC identifier made from the processor the calling
// thread runs on, and records where each thread ran.
class ApicByProcessor : public CpuidSource {
 public:
  explicit ApicByProcessor(uint32_t (*apic)(int cpu)) : apic_(apic) {}
  bool CpuidSupported() override { return true; }
  bool FpuPresent() override { return true; }
  void ExecuteXmmProbe() override {}
  CpuidRegisters Query(uint32_t leaf) override {
    const int cpu = sched_getcpu();
    // Queries may come from several pinned threads at once, and both the set and the counter are
    // changed under this lock.
    std::lock_guard lock(mutex_);
    // Other leaves are answered with zeros and not recorded, so Queries counts leaf 1 requests
    // alone.
    if (leaf != 1) return {};
    Ran.insert(cpu);
    ++Queries;
    // The identifier belongs in the top byte of EBX. For large processor numbers the shift drops
    // the upper bits, but the lowest one, which makes it odd or even, always lands in bit 24.
    return {0, apic_(cpu) << 24, 0, 0};
  }
  std::set<int> Ran;
  int Queries = 0;

 private:
  uint32_t (*apic_)(int);
  std::mutex mutex_;
};

TEST(AnyOddApicIdTest, OneThreadPinnedToEachAllowedProcessor) {
  const std::vector<int> cpus = AllowedProcessors();
  ASSERT_EQ(SystemProcessorCount(), cpus.size());
  ApicByProcessor even([](int cpu) { return 2u * static_cast<uint32_t>(cpu); });
  {
    // The inner block ends this scope before the one for lastOdd starts further down.
    CpuidSourceScope scope(even);
    EXPECT_FALSE(AnyOddApicId({static_cast<uint32_t>(cpus.size()), 2, 1}));
  }
  // The total together with the set proves one thread on each processor: a processor visited twice
  // would raise the total, a missed one would be absent from the set.
  EXPECT_EQ(even.Queries, static_cast<int>(cpus.size()));
  EXPECT_EQ(even.Ran, std::set<int>(cpus.begin(), cpus.end()));

  // Odd identifiers only on the last allowed processor.
  static int last;
  // A lambda with captures does not convert to the function pointer the source takes, so the value
  // is handed over in a static variable.
  last = cpus.back();
  ApicByProcessor lastOdd([](int cpu) { return cpu == last ? 1u : 0u; });
  CpuidSourceScope scope(lastOdd);
  EXPECT_TRUE(AnyOddApicId({static_cast<uint32_t>(cpus.size()), 2, 1}));
  // One processor fewer leaves out the last, the only one with an odd identifier. If just one is
  // allowed, the count becomes 0 and the answer is still false.
  EXPECT_FALSE(AnyOddApicId({static_cast<uint32_t>(cpus.size() - 1), 2, 1}));
}

TEST(AnyOddApicIdTest, MoreProcessorsThanAllowedIsAnOsErrorAndReleasesThreads) {
  // Static: a thread that were left running must not outlive its source.
  static ApicByProcessor odd([](int) { return 1u; });
  CpuidSourceScope scope(odd);
  const uint32_t allowed = SystemProcessorCount();
  // The extra thread has no allowed processor left to be pinned to, which surfaces as EOSError
  // rather than as a wrong answer.
  EXPECT_THROW(AnyOddApicId({allowed + 1, 2, 1}), EOSError);
  // The threads pinned before the failure have run and been waited for.
  EXPECT_EQ(odd.Queries, static_cast<int>(allowed));
  EXPECT_TRUE(AnyOddApicId({1, 2, 1})) << "a later call still works";
  // The total grows by exactly one, so no thread of the failed call queried late.
  EXPECT_EQ(odd.Queries, static_cast<int>(allowed) + 1);
}

// Threads that do not end within the bound: the wait fails as an OS error.
class BlockedUntilReleased : public CpuidSource {
 public:
  bool CpuidSupported() override { return true; }
  bool FpuPresent() override { return true; }
  void ExecuteXmmProbe() override {}
  CpuidRegisters Query(uint32_t) override {
    // Acquiring and at once releasing hands the permit on, so a single release from the test lets
    // through however many threads are waiting.
    Gate.acquire();
    Gate.release();
    ++Queries;
    return {0, 1u << 24, 0, 0};
  }
  std::binary_semaphore Gate{0};
  // Atomic because a thread abandoned after the timeout raises it with no lock held.
  std::atomic<int> Queries{0};
};

TEST(AnyOddApicIdTest, ThreadsNotEndingInTimeAreAnOsError) {
  // Static because the abandoned thread is still inside Query when the call fails and may outlast
  // the test body.
  static BlockedUntilReleased blocked;
  {
    CpuidSourceScope scope(blocked);
    // Caught by hand instead of with EXPECT_THROW so that the error code can be checked too.
    try {
      AnyOddApicId({1, 2, 1});
      ADD_FAILURE() << "the wait did not fail";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Code(), ETIMEDOUT);
    }
  }
  blocked.Gate.release();  // the thread left behind ends now
}

// With a count of 0 there is no processor to ask, so the result is false without an error.
TEST(AnyOddApicIdTest, NoProcessorsNoOddIdentifier) { EXPECT_FALSE(AnyOddApicId({0, 1, 1})); }

// ---- clock and CPU text ----------------------------------------------------------------

// Both halves of the counter: the low half alone wraps every second or two,
// and this machine has been running for longer than that.
TEST(CpuClockTest, TimeStampCounterReadsAllSixtyFourBits) {
  const uint64_t a = ReadTimeStampCounter();
  const uint64_t b = ReadTimeStampCounter();
  EXPECT_GT(b, a);
  EXPECT_GT(a, uint64_t{1} << 32);
}

// The MHz figure is the measured clock with one decimal, the same in every
// text of the run.
TEST(CpuDescriptionTextTest, SecondTextReportsSameMHz) {
  const std::string first = CpuDescriptionText();
  const std::string second = CpuDescriptionText();
  const double hz = CpuClockHz();
  // A wide plausibility range, 100 MHz to 100 GHz, that catches a wrong unit without tying the
  // test to a machine.
  EXPECT_GT(hz, 1e8);
  EXPECT_LT(hz, 1e11);
  const std::string identification = CpuIdentificationText();
  // Must be fatal: if the text were shorter than the identification, the substr below would throw.
  ASSERT_THAT(first, StartsWith(identification + ", "));
  std::smatch mhz;
  const std::string rest = first.substr(identification.size());
  // Anchored right behind the identification, because a brand text may contain a clock figure of
  // its own. It is fatal because the groups are read next.
  ASSERT_TRUE(std::regex_search(rest, mhz, std::regex(R"(^, ([0-9]+)\.([0-9]) MHz)"))) << first;
  const double shown = std::stod(mhz[1].str()) + std::stod(mhz[2].str()) / 10;
  // One decimal may differ from the measured value by half a step, 0.05 MHz; the 1e-9 absorbs
  // floating-point error at that limit.
  EXPECT_NEAR(shown, hz / 1000000, 0.05 + 1e-9) << first;
  EXPECT_EQ(first, second);
  std::printf("CpuDescriptionText: %s\n", first.c_str());
}

// A locale of the user's with a decimal comma, built into a folder of the
// test's own (no locale but C is installed on a bare machine). Skips where
// the system cannot build locales.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    // Has to precede setlocale, which looks in LOCPATH for the locale just built.
    setenv("LOCPATH", folder_.c_str(), 1);
    // Only the numeric category changes, since that is where the decimal separator comes from.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the built locale does not load";
  }
  // Also runs after a skip in SetUp. Without the reset, later tests that expect a decimal point
  // would see a comma.
  void TearDown() override {
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  TestFolder own_{"charpos-locale"};
  // Initialized from own_, so it must stay declared after it.
  std::filesystem::path folder_ = own_.Path();
};

TEST_F(CommaLocale, MHzCarryTheLocaleDecimalSeparator) {
  EXPECT_EQ(FormatCpuDescription("Text", 2445.4144, ""), "Text, 2445,4 MHz");
  EXPECT_EQ(FormatCpuDescription("Text", 999.96, ", 2 physical CPUs"), "Text, 1000,0 MHz, 2 physical CPUs");
}

TEST(CpuDescriptionTextTest, ThisMachineCounts) {
  // The vendor picks the counting function, and the last check holds only if the description made
  // the same choice. On a machine with one logical processor the suffix is empty and that check
  // passes for any text.
  const bool amd = VendorText(QueryCpuid(0)) == "AuthenticAMD";
  const ProcessorCounts counts = amd ? CountAmdProcessors() : CountOtherProcessors();
  EXPECT_EQ(counts.LogicalProcessors, SystemProcessorCount());
  EXPECT_GE(counts.ThreadsPerCore, 1u);
  EXPECT_GE(counts.CoresPerPackage, 1u);
  EXPECT_THAT(CpuDescriptionText(), testing::EndsWith(ProcessorCountSuffix(counts)));
}

// ---- operating system ------------------------------------------------------------------

OsVersionRecord Record(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, const char* csd) {
  OsVersionRecord r;
  r.PlatformId = platform;
  r.MajorVersion = major;
  r.MinorVersion = minor;
  r.BuildNumber = build;
  // Cuts an overlong text to the field and terminates it; the "%s" keeps percent signs in the text
  // from being read as formats.
  std::snprintf(r.ServicePackText, sizeof r.ServicePackText, "%s", csd);
  return r;
}

struct OsCase {
  OsVersionRecord Version;
  const char* Text;
};

// The platform and the version numbers tell the cases apart.
void PrintTo(const OsCase& c, std::ostream* os) {
  *os << "platform " << c.Version.PlatformId << ", version " << c.Version.MajorVersion << '.' << c.Version.MinorVersion
      << '.' << c.Version.BuildNumber;
}

class OsTextTest : public testing::TestWithParam<OsCase> {};

TEST_P(OsTextTest, Rows) { EXPECT_EQ(OsDescriptionText(GetParam().Version), GetParam().Text); }

// Platform 2 rows print NT and platform 1 rows 9x before the version. A version without a known
// name keeps the blank before the parenthesis, as in " (NT.6.1.7601) ", and an empty service pack
// keeps the one after it. The build number is printed whole in decimal, so 0x040A08AE appears as
// 67766446.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsTextTest,
    testing::Values(OsCase{Record(2, 5, 1, 2600, "Service Pack 2"), "Windows XP (NT.5.1.2600) Service Pack 2"},
                    OsCase{Record(2, 3, 51, 1057, ""), "Windows NT 3.51 (NT.3.51.1057) "},
                    OsCase{Record(2, 4, 0, 1381, "Service Pack 6"), "Windows NT 4.0 (NT.4.0.1381) Service Pack 6"},
                    OsCase{Record(2, 5, 0, 2195, ""), "Windows 2000 (NT.5.0.2195) "},
                    OsCase{Record(2, 5, 2, 3790, ""), "Windows Server 2003 (NT.5.2.3790) "},
                    OsCase{Record(2, 6, 0, 6002, ""), "Windows Vista (NT.6.0.6002) "},
                    OsCase{Record(2, 6, 1, 7601, "Service Pack 1"), " (NT.6.1.7601) Service Pack 1"},
                    OsCase{Record(1, 4, 0, 950, ""), "Windows 95 (9x.4.0.950) "},
                    OsCase{Record(1, 4, 10, 0x040A08AE, " A "), "Windows 98 (9x.4.10.67766446)  A "},
                    OsCase{Record(1, 4, 90, 3000, ""), "Windows Me (9x.4.90.3000) "},
                    OsCase{Record(1, 5, 0, 1, ""), " (9x.5.0.1) "},
                    OsCase{Record(0, 3, 11, 0, ""), "3.11.0) "},
                    OsCase{Record(OsPlatformLinux, 6, 1, 76, "Debian GNU/Linux 12 (bookworm)"),
                           "Linux (6.1.76) Debian GNU/Linux 12 (bookworm)"},
                    OsCase{Record(OsPlatformLinux, 6, 8, 0, ""), "Linux (6.8.0) "}));

TEST(OsTextTest, ServicePackFieldWithoutNulStopsAt128) {
  OsVersionRecord r = Record(2, 5, 1, 2600, "");
  // Overwrites the terminator as well, so only the field size of 128 can end the text; reading on
  // would pull in whatever follows in memory.
  std::memset(r.ServicePackText, 'S', sizeof r.ServicePackText);
  EXPECT_EQ(OsDescriptionText(r), "Windows XP (NT.5.1.2600) " + std::string(128, 'S'));
}

TEST(OsTextTest, ThisSystemGivesTheLinuxRow) {
  utsname names;
  ASSERT_EQ(uname(&names), 0);
  uint32_t major, minor, patch;
  // The expected numbers come from the same parser, so this test covers how the text is put
  // together, not the parsing itself.
  ParseKernelRelease(names.release, major, minor, patch);
  const std::string text = OsDescriptionText();
  // Only the start is compared, as the rest of the text depends on the installed system.
  EXPECT_THAT(text, StartsWith("Linux (" + std::to_string(major) + "." + std::to_string(minor) + "." +
                               std::to_string(patch) + ") "));
  std::printf("OsDescriptionText: %s\n", text.c_str());
}

// ---- version, compiler, features, file tag ----------------------------------------------

TEST(ReadFileVersionTest, ThisExecutableCarriesTheBlock) {
  const FileVersion v = ReadFileVersion(ProgramFilePath());
  EXPECT_EQ(v.Major, 5u);
  EXPECT_EQ(v.Minor, 2u);
  EXPECT_EQ(v.Release, 0u);
  // The build number comes from the macro set at compile time, so the test follows a new build,
  // whereas a change of the other three parts must be made here by hand.
  EXPECT_EQ(v.Build, static_cast<uint32_t>(CHARPOS_VERSION_BUILD));
  EXPECT_EQ(v.Text, "5.2.0." + std::to_string(CHARPOS_VERSION_BUILD));
  // The tool version leaves out the build number that the file version carries as its fourth part.
  EXPECT_EQ(ToolVersionText(), "5.2.0");
}

TEST(BuildTextTest, CompilerAndSettings) {
  const std::string compiler = CompilerText();
  EXPECT_FALSE(compiler.empty());
  // The compiler text has to be a single word that contains the major version in __GNUC__.
  EXPECT_EQ(compiler.find(' '), std::string::npos) << compiler;
  EXPECT_THAT(compiler, HasSubstr(std::to_string(__GNUC__)));
  EXPECT_EQ(CompilerSettingsText(), "R- Q- O+");
}

// Family and model are stored as given, so callers pass complete values such as 15 and 43, not
// base and extended parts.
CpuInfo Cpu(CpuVendor vendor, std::initializer_list<CpuFeature> flags, uint8_t family = 0, uint8_t model = 0) {
  CpuInfo cpu;
  cpu.Vendor = vendor;
  cpu.Family = family;
  cpu.Model = model;
  for (CpuFeature f : flags) cpu.Features.Include(f);
  return cpu;
}

TEST(FeatureTextTest, VendorAndFourFlagsInOrder) {
  using F = CpuFeature;
  // The flags are given in reverse to show that the output order is fixed. Fpu is never listed.
  EXPECT_EQ(FeatureText(Cpu(VendorIntel, {F::Sse3, F::Sse2, F::Sse, F::Mmx, F::Fpu})), "Intel MMX SSE SSE2 SSE3");
  EXPECT_EQ(FeatureText(Cpu(VendorUnknown, {})), "Unknown");
  EXPECT_EQ(FeatureText(Cpu(VendorUnknown, {F::Fpu})), "Unknown");
  // Now3D and MmxExt are left out, and the missing Sse is not inferred from Sse2.
  EXPECT_EQ(FeatureText(Cpu(VendorAmd, {F::Mmx, F::Sse2, F::Now3D, F::MmxExt})), "AMD MMX SSE2");
  EXPECT_EQ(FeatureText(Cpu(VendorNationalSemiconductor, {F::Sse3})), "National Semiconductor SSE3");
}

TEST(TargetFileTagTest, GenericClassesCarryVendorFamilyModel) {
  // Family and model are decimal here, so model 15 is M15, unlike the hex digits of the
  // identification text.
  EXPECT_EQ(TargetFileTag(TargetBlendedSSE2, Cpu(VendorIntel, {}, 6, 15)), "Blended_SSE2_Intel_F6_M15");
  EXPECT_EQ(TargetFileTag(TargetRTLReplacement, Cpu(VendorUnknown, {})), "RTLReplacement_Unknown_F0_M0");
  EXPECT_EQ(TargetFileTag(TargetBlendedMMX, Cpu(VendorCentaur, {}, 6, 9)), "Blended_MMX_Centaur (VIA)_F6_M9");
  EXPECT_EQ(TargetFileTag(TargetBlendedSSE2, Cpu(VendorAmd, {}, 25, 1)), "Blended_SSE2_AMD_F25_M1");
  // A target for one specific processor gives its bare name; vendor, family and model are added
  // only for the generic ones.
  EXPECT_EQ(TargetFileTag(TargetDothan, Cpu(VendorIntel, {}, 6, 13)), "Dothan");
  EXPECT_EQ(TargetFileTag(TargetAMD64X2, Cpu(VendorAmd, {}, 15, 43)), "AMD_64X2");
}

// The texts without arguments describe the processor the start-up found.
TEST(TargetFileTagTest, TextsOfTheIdentifiedProcessor) {
  // Identification has to run before the globals are saved, so that the values put back at the end
  // are those of the real processor.
  InitializeProcessorIdentification();
  const CpuInfo savedCpu = CurrentCpu;
  const CpuTarget savedTarget = CurrentTarget;
  using F = CpuFeature;
  CurrentCpu = Cpu(VendorIntel, {F::Fpu, F::Mmx, F::Sse, F::Sse2}, 6, 15);
  CurrentTarget = TargetBlendedSSE2;
  EXPECT_EQ(TargetFileTag(), "Blended_SSE2_Intel_F6_M15");
  EXPECT_EQ(FeatureText(), "Intel MMX SSE SSE2");
  // A second, different processor shows that both texts read the globals at each call and do not
  // keep the first result.
  CurrentCpu = Cpu(VendorAmd, {F::Mmx, F::Sse, F::Sse2, F::Sse3}, 15, 43);
  CurrentTarget = TargetAMD64X2;
  EXPECT_EQ(TargetFileTag(), "AMD_64X2");
  EXPECT_EQ(FeatureText(), "AMD MMX SSE SSE2 SSE3");
  // The checks above are EXPECTs, which carry on after a failure, so the globals are put back even
  // when a text is wrong.
  CurrentCpu = savedCpu;
  CurrentTarget = savedTarget;
}

}  // namespace
