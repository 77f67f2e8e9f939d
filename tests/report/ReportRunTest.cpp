/*
 * Checks the parts of a report that come from the running program: header lines with the time,
 * version, compiler settings and system description, and file names made from the version, target
 * and processor. Header texts differ between machines, so the expected patterns are built from the
 * functions that describe this one, while the time stamp is parsed back and held against clock
 * readings taken around the appends. The file name tests use fixed processor values instead,
 * handed over directly or set in the globals CurrentCpu and CurrentTarget.
 */
#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <regex>

#include <gtest/gtest.h>

#include "platform/ProgramPath.h"
#include "report/ReportRun.h"
#include "report/TextFile.h"
#include "sysinfo/SystemDescription.h"
#include "sysinfo/ProcessorIdentification.h"
#include "tests/report/TempFolder.h"

namespace {

struct PaneWith : TReportPane {
  explicit PaneWith(std::vector<std::string> lines) : TReportPane("ReportRichEdit", {}) { SetLines(std::move(lines)); }
};

// Puts a backslash before each character with a meaning in a regex, so "5.2.0" becomes "5\.2\.0"
// and its dots match nothing but dots; "$&" in the replacement is the character found.
std::string RegexQuoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Reads "date time" back with the locale's own formats.
bool ParseLocaleDateTime(const std::string& text, std::time_t& when) {
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  // newlocale returns 0 for a locale the system lacks; the C formats then stand in, so the calls
  // below get a valid locale.
  if (user == static_cast<locale_t>(0)) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  const std::string format = std::string(nl_langinfo_l(D_FMT, user)) + " " + nl_langinfo_l(T_FMT, user);
  std::tm parts{};
  // -1 lets mktime work out whether summer time holds; a fixed 0 could put the result an hour off.
  parts.tm_isdst = -1;
  const char* end = strptime_l(text.c_str(), format.c_str(), &parts, user);
  freelocale(user);
  // A null end means the text did not fit the format; text left over after the match counts as a
  // failure too.
  if (!end || *end) return false;
  when = std::mktime(&parts);
  return true;
}

class ReportRunTest : public TempFolderTest {};

TEST_F(ReportRunTest, BlocksCarryBothHeaderLinesInTheirFormats) {
  std::vector<std::string> lines;
  const std::time_t before = std::time(nullptr);
  AppendRunToReportFile("bench.txt", "benchmark", PaneWith({"a\t0\t120"}), lines);
  AppendRunToReportFile("bench.txt", "validation", PaneWith({"a\tPassed"}), lines);
  const std::time_t after = std::time(nullptr);

  const std::string text = ReadBytes("bench.txt");
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> got = SplitTextLines(text);
  // Two blocks of four lines: two headers, one pane line and the empty line that closes the block.
  ASSERT_EQ(got.size(), 8u);
  // Splitting accepts any kind of line end but joining writes only CR LF, so the round trip gives
  // the same bytes only if the file has no other.
  EXPECT_EQ(JoinTextLines(got), text) << "a line without CR LF";

  const std::string tail = RegexQuoted("\" version " + ToolVersionText() + " with compiler settings: \"" +
                                       CompilerSettingsText() + "\".");
  const std::string program = RegexQuoted(ProgramFileName());
  const char* words[] = {"benchmark", "validation"};
  for (int block = 0; block < 2; ++block) {
    // The match keeps iterators into this string, so it has to refer to the element in got and not
    // to a temporary.
    const std::string& header1 = got[4 * block];
    std::smatch match;
    ASSERT_TRUE(std::regex_match(header1, match,
                                 std::regex("\\[(.+)\\] Running \"" + program + "\" " + words[block] +
                                            " version " + RegexQuoted(ToolVersionText()) +
                                            " with compiler settings: \"" + RegexQuoted(CompilerSettingsText()) +
                                            "\"\\.")))
        << header1;
    std::time_t when;
    ASSERT_TRUE(ParseLocaleDateTime(match[1], when)) << match[1];
    EXPECT_GE(when, before - 1);
    EXPECT_LE(when, after + 1);
    const std::string& header2 = got[4 * block + 1];
    // The processor text before the slash only has to be there; the system and feature texts must
    // match exactly.
    EXPECT_TRUE(std::regex_match(header2, std::regex("OS: \"" + RegexQuoted(OsDescriptionText()) +
                                                     "\"\\. CPU :\".+ / " + RegexQuoted(FeatureText()) + "\"\\.")))
        << header2;
  }
  EXPECT_EQ(got[2], "a\t0\t120");
  EXPECT_EQ(got[3], "");
  EXPECT_EQ(got[6], "a\tPassed");
  EXPECT_EQ(got[7], "");
  EXPECT_EQ(lines, got);
}

// The AMD64 tag carries no processor details, while the blended one adds vendor, family and model:
// Intel, 6 and 13 give "Intel_F6_M13".
TEST(ReportRunNames, TargetTagIsTheNameAloneFromIndexFiveAndCarriesTheCpuBelow) {
  CpuInfo amd;
  amd.Vendor = VendorAmd;
  amd.Family = 15;
  amd.Model = 4;
  EXPECT_EQ(ComposeReportFileNames("5.2.0", TargetFileTag(TargetAMD64, amd)).Benchmark,
            "CharPos_5.2.0_Benchmark_AMD_64.txt");
  CpuInfo intel;
  intel.Vendor = VendorIntel;
  intel.Family = 6;
  intel.Model = 13;
  EXPECT_EQ(ComposeReportFileNames("5.2.0", TargetFileTag(TargetBlendedSSE2, intel)).Validation,
            "CharPos_5.2.0_Validation_Blended_SSE2_Intel_F6_M13.txt");
}

// This program's version block and the processor the start-up found.
TEST(ReportRunNames, UseVersionAndTargetTagOfThisMachine) {
  // The call without arguments reads these globals, so they are saved here and put back at the
  // end; the checks are EXPECT, which carries on after a failure and still reaches the restore.
  const CpuInfo savedCpu = CurrentCpu;
  const CpuTarget savedTarget = CurrentTarget;
  CurrentCpu = CpuInfo{};
  CurrentCpu.Vendor = VendorIntel;
  CurrentCpu.Family = 6;
  CurrentCpu.Model = 15;
  CurrentTarget = TargetBlendedSSE2;
  const ReportFileNames generic = ComposeReportFileNames();
  EXPECT_EQ(generic.Benchmark, "CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt");
  EXPECT_EQ(generic.Validation, "CharPos_5.2.0_Validation_Blended_SSE2_Intel_F6_M15.txt");
  EXPECT_EQ(generic.Results, "CharPos_5.2.0_Results_Blended_SSE2_Intel_F6_M15.txt");
  CurrentTarget = TargetPresler;
  EXPECT_EQ(ComposeReportFileNames().Benchmark, "CharPos_5.2.0_Benchmark_Presler.txt");
  CurrentCpu = savedCpu;
  CurrentTarget = savedTarget;
}

}  // namespace
