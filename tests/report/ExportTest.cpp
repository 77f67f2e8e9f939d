/*
 * Checks the export of a benchmark document as JSON and as a set of CSV files, down to the exact
 * bytes. The tests fill an ExportDocument, write it to text or to files, and then either parse the
 * JSON with ParseJson or compare the raw text. SampleDocument feeds a good part of them, so a
 * change to its figures or strings also changes expected texts further down. The later tests turn
 * to the files themselves: names in error messages, replacement of an existing file, links, pipes
 * and devices in the way, and a file-size limit. They use relative names and so depend on the
 * fixture's folder being the working folder.
 */
#include "report/Export.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "report/ExportKeys.h"
#include "report/FileRules.h"
#include "report/JsonReader.h"
#include "tests/report/TempFolder.h"

namespace {

// Reads in binary so that the \r\n line ends of the CSV files reach the comparison untouched. A
// file that cannot be opened gives an empty string, not an error, so a missing file shows up as a
// failed comparison in the caller.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One figure for each of 255 strings. Most sevenths have no finite binary or decimal form, so the
// points come back equal only if the writer puts out enough digits: Points(2) ends with 2 + 255/7
// = 38.42857142857143.
std::vector<double> Points(double base) {
  std::vector<double> points;
  for (int i = 1; i <= 255; ++i) points.push_back(base + i / 7.0);
  return points;
}

// A document with one candidate and three runs, each run lacking different figures. It has no
// counts, verdict or failure; the tests that need those add them to their own copy.
ExportDocument SampleDocument() {
  ExportDocument d;
  d.Command = "bench";
  d.ToolVersion = "1.2.3.4";
  d.TargetTag = "AMD_64";
  d.MachineLine = "OS: \"Linux\". CPU :\"X, 2000.0 MHz / AMD MMX\".";
  // The second line holds quotes, a comma, a backslash and a line break, so it needs escapes in
  // JSON and a quoted field in CSV.
  d.Lines = {"CharPos_QZV_Hll_1_a\t0\t269", "line with \"quotes\", a \\ and\na break"};
  // A control character, a two-byte UTF-8 character and 0x7F in one text. The space after \x01
  // also ends the escape: without it the 5 would be read as another hex digit.
  d.CpuText = "AMD EPYC \x01 5\xC2\xB5m \x7F";
  d.MeasuredClockMHz = 2994.5;
  d.Environment.AllowedProcessors = {0, 1, 2, 14};
  d.Environment.ProcessorUsed = 2;
  d.Environment.NiceBefore = 0;
  // Asked for and obtained differ on purpose, so that a mix-up of the two fields cannot go
  // unnoticed.
  d.Environment.NiceAsked = -2;
  d.Environment.NiceObtained = 0;
  d.Environment.PriorityRaised = false;
  d.Environment.StealSeconds = 0.25;
  d.Environment.Kernel = "Linux 6.1.0 #1 SMP x86_64";
  d.Environment.Distribution = "Debian GNU/Linux 12 (bookworm)";
  ExportCandidate c;
  c.Name = "CharPos_QZV_Hll_1_a";
  c.AlignmentDigit = "0";
  // The runs are filled by position, so the order here must follow the order of the members:
  // value, stable, the two lists of points, uncertainty, settled, nanoseconds per call, method,
  // figures by method. This first run has them all.
  c.Runs.push_back({269.25, 261.0, Points(1), Points(0.5), 0.75, true, 4.125, "unscaled-1",
                    {{"scaled-3", 262.5}, {"unscaled-1", 261.0}}});
  // The opposite of the third run: a value with its points but no stable figure, and nothing known
  // about settling or time per call.
  c.Runs.push_back({301.0, std::nullopt, Points(2), {}, std::nullopt, std::nullopt, std::nullopt, "", {}});
  // The steadier figure alone, as a comparison measures it; its uncertainty
  // not known.
  c.Runs.push_back({std::nullopt, 250.5, {}, Points(3), std::nullopt, false, 3.5, "", {}});
  d.Candidates.push_back(c);
  d.Comparison = ExportComparison{"CharPos_Nox_Hll_1_a", "CharPos_Nox_Hll_1_b", 1.0021, 0.993, 1.011,
                                  "no difference found (\u00b1 0.9 %)", 20};
  return d;
}

// Gives each test the folder of TempFolderTest; folder_ and Entries(), used below, come from
// there.
class ExportTest : public TempFolderTest {};

// Goes through a real file and back through the reader, so that writer, file and parser are tested
// together. The layout of the text does not matter here; TheJsonTextStaysByteForByte pins that.
TEST_F(ExportTest, JsonReadsBackWithEveryField) {
  const ExportDocument d = SampleDocument();
  WriteExportJson(d, "out.json");
  const JsonValue j = ParseJson(FileText("out.json"));
  EXPECT_EQ(j["command"].String, "bench");
  EXPECT_EQ(j["tool_version"].String, "1.2.3.4");
  EXPECT_EQ(j["target"].String, "AMD_64");
  EXPECT_EQ(j["machine"].String, "OS: \"Linux\". CPU :\"X, 2000.0 MHz / AMD MMX\".");
  // ASSERT, not EXPECT: the lines after it index into the array, which makes sense only if the
  // size is right.
  ASSERT_EQ(j["lines"].Array.size(), 2u);
  EXPECT_EQ(j["lines"][0].String, d.Lines[0]);
  EXPECT_EQ(j["lines"][1].String, d.Lines[1]);
  const JsonValue& e = j["environment"];
  EXPECT_EQ(e["cpu"].String, d.CpuText);  // control characters come back as they were
  EXPECT_EQ(e["measured_clock_mhz"].Number, 2994.5);
  ASSERT_EQ(e["processors_allowed"].Array.size(), 4u);
  EXPECT_EQ(e["processors_allowed"][3].Number, 14);
  EXPECT_EQ(e["processor_used"].Number, 2);
  EXPECT_EQ(e["nice_before"].Number, 0);
  EXPECT_EQ(e["nice_asked"].Number, -2);
  EXPECT_EQ(e["nice_obtained"].Number, 0);
  EXPECT_FALSE(e["priority_raised"].Bool);
  // The value alone does not prove that a JSON false was written, so the kind is checked too.
  EXPECT_EQ(e["priority_raised"].Type, JsonValue::Kind::Bool);
  EXPECT_EQ(e["steal_seconds"].Number, 0.25);
  EXPECT_EQ(e["kernel"].String, d.Environment.Kernel);
  EXPECT_EQ(e["distribution"].String, d.Environment.Distribution);

  const JsonValue& c = j["candidates"][0];
  EXPECT_EQ(c["name"].String, "CharPos_QZV_Hll_1_a");
  EXPECT_EQ(c["alignment"].String, "0");
  ASSERT_EQ(c["runs"].Array.size(), 3u);
  EXPECT_EQ(c["runs"][0]["value"].Number, 269.25);
  EXPECT_EQ(c["runs"][0]["stable"].Number, 261.0);
  ASSERT_EQ(c["runs"][0]["value_points"].Array.size(), 255u);
  for (int i = 0; i < 255; ++i) {
    // Compared with ==, without a tolerance: the decimal text must lead back to the very same
    // double.
    EXPECT_EQ(c["runs"][0]["value_points"][i].Number, d.Candidates[0].Runs[0].ValuePoints[i]);  // exact round trip
    EXPECT_EQ(c["runs"][0]["stable_points"][i].Number, d.Candidates[0].Runs[0].StablePoints[i]);
  }
  EXPECT_EQ(c["runs"][0]["stable_err_pct"].Number, 0.75);
  EXPECT_TRUE(c["runs"][0]["settled"].Bool);
  EXPECT_EQ(c["runs"][0]["settled"].Type, JsonValue::Kind::Bool);
  EXPECT_EQ(c["runs"][0]["ns_per_call"].Number, 4.125);
  EXPECT_EQ(c["runs"][0]["figure_method"].String, "unscaled-1");
  EXPECT_EQ(c["runs"][0]["stable_methods"]["scaled-3"].Number, 262.5);
  EXPECT_EQ(c["runs"][0]["stable_methods"]["unscaled-1"].Number, 261.0);
  // The second run's method is an empty string in the document; the export turns that into null,
  // not "".
  EXPECT_TRUE(c["runs"][1]["figure_method"].IsNull());
  EXPECT_TRUE(c["runs"][1]["stable"].IsNull());
  EXPECT_TRUE(c["runs"][1]["stable_points"].Array.empty());
  // Each of these is an unset optional in the second run, and must come out as null rather than as
  // 0 or false.
  for (const char* field : {"stable_err_pct", "settled", "ns_per_call"}) EXPECT_TRUE(c["runs"][1][field].IsNull()) << field;
  EXPECT_TRUE(c["runs"][2]["stable_err_pct"].IsNull());
  // Settled is false here but null in the run before: "measured and not settled" must stay
  // distinct from "not known".
  EXPECT_EQ(c["runs"][2]["settled"].Type, JsonValue::Kind::Bool);
  EXPECT_FALSE(c["runs"][2]["settled"].Bool);
  EXPECT_TRUE(c["runs"][2]["value"].IsNull());
  EXPECT_EQ(c["runs"][2]["stable"].Number, 250.5);
  EXPECT_TRUE(c["runs"][2]["value_points"].Array.empty());
  EXPECT_EQ(c["runs"][2]["stable_points"].Array.size(), 255u);

  const JsonValue& k = j["comparison"];
  EXPECT_EQ(k["a"].String, "CharPos_Nox_Hll_1_a");
  EXPECT_EQ(k["b"].String, "CharPos_Nox_Hll_1_b");
  EXPECT_EQ(k["rounds"].Number, 20);
  EXPECT_EQ(k["ratio"].Number, 1.0021);
  EXPECT_EQ(k["ci_low"].Number, 0.993);
  EXPECT_EQ(k["ci_high"].Number, 1.011);
  EXPECT_EQ(k["verdict"].String, "no difference found (\u00b1 0.9 %)");
}

// Nothing but defaults, apart from the two figures set below: absent objects and figures become
// null, while empty lists stay empty arrays.
TEST_F(ExportTest, EmptyDocumentAndMissingFiguresAreStillJson) {
  ExportDocument d;
  d.Environment.StealSeconds = std::nullopt;
  d.MeasuredClockMHz = NAN;  // not a JSON number
  const JsonValue j = ParseJson(ExportJsonText(d));
  EXPECT_TRUE(j["comparison"].IsNull());
  EXPECT_TRUE(j["candidates"].Array.empty());
  EXPECT_TRUE(j["lines"].Array.empty());
  EXPECT_TRUE(j["environment"]["measured_clock_mhz"].IsNull());
  EXPECT_TRUE(j["environment"]["steal_seconds"].IsNull());
  EXPECT_TRUE(j["environment"]["processor_used"].IsNull());
  // In the CSV files a missing figure is an empty field.
  WriteExportCsv(d, "empty.csv");
  // The environment file takes its name from the CSV path given, with the suffix put before the
  // extension.
  const std::string environment = FileText("empty-environment.csv");
  // The line ends on both sides make this match a whole row, so the field after the comma must
  // really be empty.
  EXPECT_NE(environment.find("\r\nprocessor_used,\r\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("\r\nsteal_seconds,\r\n"), std::string::npos) << environment;
}

// The counts: per candidate by name, the per-string counts and the sums in
// JSON, one CSV row per string, the reason of a row that was not counted.
TEST_F(ExportTest, CountsInJsonAndCsv) {
  ExportDocument d = SampleDocument();
  ExportCandidate other;
  // A second candidate with another name and alignment, so that counts given to the wrong row
  // would be seen.
  other.Name = "CharPos_Nox_Hll_1_b";
  other.AlignmentDigit = "4";
  d.Candidates.push_back(other);
  d.CountMethod = "qemu-user (qemu-i386)";
  // The four numbers of a row are instructions_t, instructions_x, branches_t and branches_x of one
  // string. The last two texts are the reason for missing counts and the flag; here only the flag
  // is set.
  d.Counts.push_back({"CharPos_QZV_Hll_1_a", "0", "qemu-user", {{10, 20, 3, 4}, {30, 40, 5, 6}}, "", "figure below what its instructions allow"});
  // No rows and a reason: the counting failed. The comma in the reason makes the CSV field need
  // quotes.
  d.Counts.push_back({"CharPos_Nox_Hll_1_b", "4", "qemu-user", {}, "under the emulator it failed: a, b", ""});
  const JsonValue j = ParseJson(ExportJsonText(d));
  EXPECT_EQ(j["count_method"].String, "qemu-user (qemu-i386)");
  const JsonValue& counted = j["candidates"][0]["counts"];
  EXPECT_EQ(counted["method"].String, "qemu-user");
  // The first string counts in full, 10 + 20 = 30, and the second at half, (30 + 40) / 2 = 35,
  // which makes 65.
  EXPECT_DOUBLE_EQ(counted["value"].Number, 30 + 70 / 2.0);
  // Each string stands for two calls, one t and one x: (10 + 20 + 30 + 40) / 4 = 25. The branches
  // go the same way: (3 + 4 + 5 + 6) / 4 = 4.5.
  EXPECT_DOUBLE_EQ(counted["instr_per_call"].Number, 25);
  EXPECT_DOUBLE_EQ(counted["branches_per_call"].Number, 4.5);
  ASSERT_EQ(counted["instructions_x"].Array.size(), 2u);
  // The JSON holds the counts by column, one list per kind, so index 1 is the second string: 40
  // from its x instructions, and 5 from its t branches below.
  EXPECT_DOUBLE_EQ(counted["instructions_x"][1].Number, 40);
  EXPECT_DOUBLE_EQ(counted["branches_t"][1].Number, 5);
  EXPECT_EQ(counted["flag"].String, "figure below what its instructions allow");
  EXPECT_TRUE(counted["reason"].IsNull());
  const JsonValue& failed = j["candidates"][1]["counts"];
  // Without rows the sums are null, not 0, which would read as a real count.
  EXPECT_TRUE(failed["value"].IsNull());
  EXPECT_TRUE(failed["instructions_t"].IsNull());
  EXPECT_EQ(failed["reason"].String, "under the emulator it failed: a, b");
  // Without counts a candidate's field is null.
  EXPECT_TRUE(ParseJson(ExportJsonText(SampleDocument()))["candidates"][0]["counts"].IsNull());

  WriteExportCsv(d, "run.csv");
  // Flag and reason share the note column, and the flag is repeated on every row of its candidate.
  // A candidate without counts still gets one row, with the string number and the four counts left
  // empty.
  EXPECT_EQ(FileText("run-counts.csv"),
            "candidate,alignment,method,string,instructions_t,instructions_x,branches_t,branches_x,note\r\n"
            "CharPos_QZV_Hll_1_a,0,qemu-user,1,10,20,3,4,figure below what its instructions allow\r\n"
            "CharPos_QZV_Hll_1_a,0,qemu-user,2,30,40,5,6,figure below what its instructions allow\r\n"
            "CharPos_Nox_Hll_1_b,4,qemu-user,,,,,,\"under the emulator it failed: a, b\"\r\n");
  EXPECT_NE(FileText("run-environment.csv").find("\r\ncount_method,qemu-user (qemu-i386)\r\n"), std::string::npos);
  // A document without counts writes no counts file.
  WriteExportCsv(SampleDocument(), "plain.csv");
  EXPECT_FALSE(std::filesystem::exists("plain-counts.csv"));
}

// A candidate refused by its validation: the verdict and every field of the
// reason, beside the runs it did not get; and the mark of an interrupted run.
TEST_F(ExportTest, VerdictFailureAndInterruptedInJsonAndCsv) {
  // Three candidates: one failed without runs, one passed with a single run, and one that was
  // never validated.
  ExportDocument d;
  d.Command = "bench";
  d.Interrupted = true;
  ExportFailure f;
  f.Test = 3;
  f.Covers = "93 distinct characters";
  f.Text = "0 <> 63";
  f.Length = 93;
  f.Positions = {63};
  // The character is exported as its number, 0xA3 = 163, in both formats.
  f.Character = 0xA3;
  f.Returned = 0;
  f.Expected = 63;
  f.Reason = "0 <> 63 [test 3 (93 distinct characters): ...]";
  d.Candidates.push_back({"CharPos_Wrong_SignedChar", "0", {}, "Failed", f});
  d.Candidates.push_back({"CharPos_QZV_Hll_1_a", "C", {{269.25, 261.0, {}, {}, std::nullopt, std::nullopt, std::nullopt, "", {}}}, "Passed", std::nullopt});
  d.Candidates.push_back({"CharPos_QZV_Hll_1_b", "4", {}, "", std::nullopt});  // not validated
  // Kept by candidate name, outside the candidate itself; the export has to look it up for each
  // row.
  d.TimesBest["CharPos_QZV_Hll_1_a"] = 1.25;

  const JsonValue j = ParseJson(ExportJsonText(d));
  EXPECT_EQ(j["interrupted"].Type, JsonValue::Kind::Bool);
  EXPECT_TRUE(j["interrupted"].Bool);
  const JsonValue& wrong = j["candidates"][0];
  EXPECT_EQ(wrong["verdict"].String, "Failed");
  const JsonValue& why = wrong["failure"];
  EXPECT_EQ(why["test"].Number, 3);
  EXPECT_EQ(why["covers"].String, "93 distinct characters");
  EXPECT_EQ(why["text"].String, "0 <> 63");
  // The failure's string number was never set, so it is null, whereas the returned value 0 below
  // is a real figure and stays 0.
  EXPECT_TRUE(why["string_number"].IsNull());
  EXPECT_EQ(why["length"].Number, 93);
  ASSERT_EQ(why["positions"].Array.size(), 1u);
  EXPECT_EQ(why["positions"][0].Number, 63);
  EXPECT_EQ(why["character"].Number, 0xA3);
  EXPECT_EQ(why["returned"].Number, 0);
  EXPECT_EQ(why["expected"].Number, 63);
  EXPECT_EQ(why["reason"].String, f.Reason);
  EXPECT_EQ(j["candidates"][1]["verdict"].String, "Passed");
  EXPECT_TRUE(j["candidates"][1]["failure"].IsNull());
  // An empty verdict means not validated and becomes null.
  EXPECT_TRUE(j["candidates"][2]["verdict"].IsNull());
  EXPECT_EQ(j["candidates"][1]["times_best"].Number, 1.25);
  EXPECT_TRUE(j["candidates"][0]["times_best"].IsNull());
  EXPECT_FALSE(ParseJson(ExportJsonText(ExportDocument{}))["interrupted"].Bool);

  // The texts come in the order of ExportCsvPaths: runs, points, environment. Hence the indexes 0
  // and 2 used here.
  const std::vector<std::string> csv = ExportCsvTexts(d);
  // A candidate without runs still gets a row, with an empty run number, so that its verdict is
  // not lost. The reason is not quoted because it holds no comma, quote or line break.
  EXPECT_EQ(csv[0],
            "candidate,alignment,run,value,stable,stable_err_pct,settled,ns_per_call,verdict,failure_test,"
            "failure_string,failure_length,failure_positions,failure_character,failure_returned,failure_expected,"
            "failure,times_best\r\n"
            "CharPos_Wrong_SignedChar,0,,,,,,,Failed,3,,93,63,163,0,63,0 <> 63 [test 3 (93 distinct characters): ...],\r\n"
            "CharPos_QZV_Hll_1_a,C,1,269.25,261,,,,Passed,,,,,,,,,1.25\r\n"
            "CharPos_QZV_Hll_1_b,4,,,,,,,,,,,,,,,,\r\n");
  EXPECT_NE(csv[2].find("\r\ninterrupted,true\r\n"), std::string::npos);
}

TEST_F(ExportTest, StringEscapes) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC2\xB5 \xE2\x82\xAC \xF0\x9F\x98\x80\""},  // valid UTF-8 stays
      {"bad \xFF end", "\"bad \\ufffd end\""},
      {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},
      {"overlong \xC0\xAF", "\"overlong \\ufffd\\ufffd\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json);
    // What the writer escapes, the project's own reader must accept.
    EXPECT_NO_THROW(ParseJson(JsonString(c.text))) << c.json;
  }
}

// The reader has to be strict, or the other tests would prove little: a trailing comma, a leading
// zero, a raw line break in a string, half a surrogate pair and a repeated key are all refused.
TEST_F(ExportTest, TheReaderRefusesWhatIsNotJson) {
  const char* bad[] = {"", "{", "{\"a\":1,}", "[1,]", "[01]", "[1.]", "[.5]", "\"a\nb\"", "{\"a\" 1}",
                       "[1] x", "\"\\x\"", "\"\\ud800\"", "nul", "{\"a\":1,\"a\":2}", "[NaN]"};
  for (const char* text : bad) EXPECT_THROW(ParseJson(text), std::runtime_error) << text;
  EXPECT_EQ(ParseJson("\"\\ud83d\\ude00\"").String, "\xF0\x9F\x98\x80");
  EXPECT_EQ(ParseJson(" [-1.5e2, true] ")[0].Number, -150);
}

// The exact text of a document with every kind of field: scripts and other
// readers take it as it stands, so its layout and names stay byte for byte.
TEST_F(ExportTest, TheJsonTextStaysByteForByte) {
  ExportDocument d;
  d.Command = "bench";
  d.ToolVersion = "5.2.0";
  d.TargetTag = "AMD_64";
  d.MachineLine = "OS: \"L\". CPU :\"X / F\".";
  d.Lines = {"A_a\t0\t269"};
  d.CpuText = "X";
  d.MeasuredClockMHz = 2994.5;
  d.Environment.AllowedProcessors = {0, 3};
  d.Environment.ProcessorUsed = 3;
  // Only NiceBefore is set; the asked and obtained values stay unset and appear as null in the
  // text below.
  d.Environment.NiceBefore = 0;
  d.Environment.Kernel = "Linux";
  d.Environment.Distribution = "Debian";
  d.CountMethod = "qemu-user";
  // Filled by position. The empty second member, Covers, and the unset string number after the
  // text both come out as null.
  const ExportFailure f{3, "", "0 <> 63", std::nullopt, 93, {63}, 163, 0, 63, "why"};
  d.Candidates = {{"A_a", "0", {{269.25, 261.0, {1, 2.5}, {}, 0.75, true, 4.125, "scaled-3", {{"scaled-3", 261.0}}}},
                   "Passed", std::nullopt},
                  {"B_a", "4", {}, "Failed", f}};
  // With a single string the sums are easy to follow: value 10 + 20 = 30, instructions per call 30
  // / 2 = 15, branches per call (3 + 4) / 2 = 3.5.
  d.Counts.push_back({"A_a", "0", "qemu-user", {{10, 20, 3, 4}}, "", ""});
  d.TimesBest["A_a"] = 1;
  d.Comparison = ExportComparison{"A_a", "B_a", 1.5, 1.25, 1.75, "A_a is faster", 20};
  // Whole figures are written without a decimal part, so 261.0 becomes 261. Each run takes one
  // line, however many points it has.
  EXPECT_EQ(ExportJsonText(d),
      "{\n"
      "  \"command\": \"bench\",\n"
      "  \"interrupted\": false,\n"
      "  \"tool_version\": \"5.2.0\",\n"
      "  \"target\": \"AMD_64\",\n"
      "  \"machine\": \"OS: \\\"L\\\". CPU :\\\"X / F\\\".\",\n"
      "  \"environment\": {\n"
      "    \"cpu\": \"X\",\n"
      "    \"measured_clock_mhz\": 2994.5,\n"
      "    \"processors_allowed\": [0,3],\n"
      "    \"processor_used\": 3,\n"
      "    \"nice_before\": 0,\n"
      "    \"nice_asked\": null,\n"
      "    \"nice_obtained\": null,\n"
      "    \"priority_raised\": false,\n"
      "    \"steal_seconds\": null,\n"
      "    \"kernel\": \"Linux\",\n"
      "    \"distribution\": \"Debian\"\n"
      "  },\n"
      "  \"count_method\": \"qemu-user\",\n"
      "  \"lines\": [\n"
      "    \"A_a\\t0\\t269\"\n"
      "  ],\n"
      "  \"candidates\": [\n"
      "    {\"name\": \"A_a\", \"alignment\": \"0\", \"verdict\": \"Passed\", \"failure\": null, \"times_best\": 1, \"runs\": [\n"
      "      {\"value\": 269.25, \"stable\": 261, \"stable_err_pct\": 0.75, \"settled\": true, \"ns_per_call\": 4.125, \"value_points\": [1,2.5], \"stable_points\": [], \"figure_method\": \"scaled-3\", \"stable_methods\": {\"scaled-3\": 261}}\n"
      "    ], \"counts\": {\"method\": \"qemu-user\", \"value\": 30, \"instr_per_call\": 15, \"branches_per_call\": 3.5, \"instructions_t\": [10], \"instructions_x\": [20], \"branches_t\": [3], \"branches_x\": [4], \"reason\": null, \"flag\": null}},\n"
      "    {\"name\": \"B_a\", \"alignment\": \"4\", \"verdict\": \"Failed\", \"failure\": {\"test\": 3, \"covers\": null, \"text\": \"0 <> 63\", \"string_number\": null, \"length\": 93, \"positions\": [63], \"character\": 163, \"returned\": 0, \"expected\": 63, \"reason\": \"why\"}, \"times_best\": null, \"runs\": [], \"counts\": null}\n"
      "  ],\n"
      "  \"comparison\": {\"a\": \"A_a\", \"b\": \"B_a\", \"rounds\": 20, \"ratio\": 1.5, \"ci_low\": 1.25, \"ci_high\": 1.75, \"verdict\": \"A_a is faster\"}\n"
      "}\n");
}

// Every field the writer puts in an object is named in the key table, and
// every name of the table is written: a field added to one but not the other
// is found here.
TEST_F(ExportTest, TheKeyTableNamesEveryFieldWritten) {
  ExportDocument d = SampleDocument();
  d.CountMethod = "qemu-user";
  d.Candidates[0].Verdict = "Failed";
  // An absent object is written as null and has no keys to compare, so the failure here and the
  // counts below must be present.
  d.Candidates[0].Failure = ExportFailure{3, "covers", "0 <> 63", 1, 93, {63}, 0xA3, 0, 63, "reason"};
  d.Counts.push_back({"CharPos_QZV_Hll_1_a", "0", "qemu-user", {{10, 20, 3, 4}}, "", ""});
  const JsonValue j = ParseJson(ExportJsonText(d));
  // Compares sets, so the order of the fields is left to the byte-for-byte test.
  const auto keysOf = [](const JsonValue& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.Object) keys.insert(key);
    return keys;
  };
  const auto table = [](const auto& names) { return std::set<std::string>(std::begin(names), std::end(names)); };
  const JsonValue& row = j[DocumentKey::Candidates][0];
  EXPECT_EQ(keysOf(j), table(DocumentKey::All));
  EXPECT_EQ(keysOf(j[DocumentKey::Environment]), table(MachineKey::All));
  EXPECT_EQ(keysOf(row), table(RowKey::All));
  EXPECT_EQ(keysOf(row[RowKey::Runs][0]), table(RunKey::All));
  EXPECT_EQ(keysOf(row[RowKey::Failure]), table(FailureKey::All));
  EXPECT_EQ(keysOf(row[RowKey::Counts]), table(CountsKey::All));
  EXPECT_EQ(keysOf(j[DocumentKey::Comparison]), table(ComparisonKey::All));
  // The environment file carries the document's and the machine's fields by
  // the same names.
  const std::string environment = ExportCsvTexts(d)[2];
  // The leading line end ties the key to the start of a row, so a key that is merely part of
  // another name does not count.
  for (const char* key : MachineKey::All)
    EXPECT_NE(environment.find(std::string("\r\n") + key + ","), std::string::npos) << key;
}

TEST_F(ExportTest, CsvFieldsAndFiles) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {{"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}, {"", ""}};
  // Quotes are added only where a comma, a quote or a line break needs them, and inner quotes are
  // doubled; an empty text stays an empty field.
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field);

  EXPECT_EQ(ExportCsvPaths("out/run.csv"),
            (std::vector<std::string>{"out/run.csv", "out/run-points.csv", "out/run-environment.csv"}));
  // Without an extension the first path stays as given and the others get .csv. The dot in the
  // folder name must not be taken for the start of an extension.
  EXPECT_EQ(ExportCsvPaths("a.b/run"), (std::vector<std::string>{"a.b/run", "a.b/run-points.csv", "a.b/run-environment.csv"}));

  const ExportDocument d = SampleDocument();
  WriteExportCsv(d, "run.csv");
  const std::string runs = FileText("run.csv");
  EXPECT_EQ(runs,
            "candidate,alignment,run,value,stable,stable_err_pct,settled,ns_per_call,verdict,failure_test,"
            "failure_string,failure_length,failure_positions,failure_character,failure_returned,failure_expected,"
            "failure,times_best\r\n"
            "CharPos_QZV_Hll_1_a,0,1,269.25,261,0.75,true,4.125,,,,,,,,,,\r\n"
            "CharPos_QZV_Hll_1_a,0,2,301,,,,,,,,,,,,,,\r\n"
            "CharPos_QZV_Hll_1_a,0,3,,250.5,,false,3.5,,,,,,,,,,\r\n");
  const std::string points = FileText("run-points.csv");
  EXPECT_EQ(points.substr(0, points.find("\r\n")), "candidate,alignment,run,string,value_point,stable_point");
  // One header line, then 255 rows for each of the three runs, 766 in all, although the second and
  // third runs have points of one kind only.
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 1 + 3 * 255);
  EXPECT_NE(points.find("\r\nCharPos_QZV_Hll_1_a,0,2,255,38.42857142857143,\r\n"), std::string::npos);
  // The third run has stable points only, so the value field is empty: its first point is 3 + 1/7.
  EXPECT_NE(points.find("\r\nCharPos_QZV_Hll_1_a,0,3,1,,3.142857142857143\r\n"), std::string::npos);
  const std::string environment = FileText("run-environment.csv");
  EXPECT_NE(environment.find("\r\nnice_obtained,0\r\n"), std::string::npos);
  // The processors are separated by spaces, which keeps the list in one field without quotes.
  EXPECT_NE(environment.find("\r\nprocessors_allowed,0 1 2 14\r\n"), std::string::npos);
  EXPECT_NE(environment.find("\r\ncompare_verdict,no difference found (\u00b1 0.9 %)\r\n"), std::string::npos);
  EXPECT_NE(environment.find("\r\nline 2,\"line with \"\"quotes\"\", a \\ and\na break\"\r\n"), std::string::npos);
}

// How the messages name a file in the working folder: by its full path.
std::string Full(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

// Turns the outcome of a write into a text to compare. Only EFileError is caught: an exception of
// another type goes on and fails the test.
std::string FailureOf(const std::function<void()>& write) {
  try {
    write();
  } catch (const EFileError& e) {
    return e.what();
  }
  return "no failure";
}

TEST_F(ExportTest, UnwritableFileIsNamedAndNothingIsLeftBehind) {
  const ExportDocument d = SampleDocument();
  // The wording tells two cases apart: "cannot create" where nothing is there yet, "cannot write"
  // where the target exists but cannot be replaced.
  EXPECT_EQ(FailureOf([&] { WriteExportJson(d, "missing/out.json"); }),
            "cannot create " + Full("missing/out.json") + ": No such file or directory");
  EXPECT_EQ(FailureOf([&] { WriteExportJson(d, "."); }), "cannot write " + folder_.string() + ": Is a directory");
  // An existing file is replaced as a whole, and keeps its mode.
  { std::ofstream("old.json") << "old text that is longer than nothing"; }
  // Set apart from the 0644 that a new file gets under the common umask 022, so a replacement that
  // forgot the old mode would be noticed.
  chmod("old.json", 0640);
  WriteExportJson(d, "old.json");
  EXPECT_NO_THROW(ParseJson(FileText("old.json")));
  struct stat info;
  ASSERT_EQ(stat("old.json", &info), 0);
  // The mask drops the bits for the file type and keeps the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Covers the two failed exports above as well: they too must have left nothing in the folder.
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.json"}) << "a temporary file stayed behind";
}

// The temporary file has a name of its own, made exclusively: whatever is
// planted beside the export under a name it could guess is left alone, and a
// pipe or a device in the export's place is refused before it is opened.
TEST_F(ExportTest, PlantedEntriesAreNeitherFollowedNorWaitedFor) {
  const ExportDocument d = SampleDocument();
  { std::ofstream("victim.txt") << "victim"; }
  // Both links lead to victim.txt, so a writer that opened either name for its temporary file
  // would overwrite the victim's text.
  std::filesystem::create_symlink("victim.txt", "out.json.part");
  std::filesystem::create_symlink("victim.txt", "out.json.charpos-tmp");
  WriteExportJson(d, "out.json");
  EXPECT_EQ(FileText("victim.txt"), "victim");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.json", "out.json.charpos-tmp", "out.json.part", "victim.txt"}));

  // Opening a pipe for writing waits until someone reads from it, so without the refusal this test
  // would hang instead of failing.
  ASSERT_EQ(mkfifo("pipe.json", 0666), 0);
  EXPECT_EQ(FailureOf([&] { WriteExportJson(d, "pipe.json"); }),
            "cannot write " + Full("pipe.json") + ": It is a named pipe, not a regular file");
  // The link is resolved to find out what it leads to; the message still names the link.
  std::filesystem::create_symlink("/dev/null", "device.csv");
  EXPECT_EQ(FailureOf([&] { WriteExportCsv(d, "device.csv"); }),
            "cannot write " + Full("device.csv") + ": It is a device, not a regular file");
  // Writing through this link would create a file somewhere other than the name given, so it is
  // refused, and the message names the place it points to.
  std::filesystem::create_symlink("nowhere/x.json", "dangling.json");
  EXPECT_EQ(FailureOf([&] { WriteExportJson(d, "dangling.json"); }),
            "cannot create " + Full("dangling.json") + ": It is a symbolic link to " + Full("nowhere/x.json") +
                ", which does not exist; it is not followed");
}

// Under a file-size limit, with its signal as a fresh shell leaves it: the
// export is refused with a clear message, the program lives on, and nothing
// stays behind. In a child process, so that the limit binds nothing else.
TEST_F(ExportTest, AFileSizeLimitRefusesTheExportAndLeavesNothing) {
  const ExportDocument d = SampleDocument();
  { std::ofstream("old.json") << "old"; }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The child keeps only the writing end, the parent only the reading end.
    close(fds[0]);
    // 2000 bytes, far less than the 255 points per list need, yet enough for the table of runs.
    const struct rlimit limit {2000, 2000};
    // The default action of this signal ends the process, so the child reaches its last line only
    // if the export itself keeps the signal from doing so.
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    std::string said;
    // One new and one existing target, because the two are reported differently and the old text
    // must survive.
    for (const char* name : {"new.json", "old.json"}) said += FailureOf([&] { WriteExportJson(d, name); }) + "\n";
    said += FailureOf([&] { WriteExportCsv(d, "new.csv"); }) + "\n";
    // The limit applies to regular files, not to pipes, so the messages still get through.
    if (write(fds[1], said.data(), said.size()) < 0) _exit(2);
    // _exit leaves at once, without running the exit handlers or flushing the buffers copied from
    // the parent. The code 3 tells the parent that the child came to its end; 126 and 2 mark the
    // earlier ways out.
    _exit(3);
  }
  // Needed before the loop: as long as the parent held a writing end itself, read would never
  // report the end of the data.
  close(fds[1]);
  std::string said;
  char buffer[512];
  // Reads everything before waiting, so that the child cannot block on a full pipe while the
  // parent waits for it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Asserted before the exit code is read, since that code means something only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The CSV export stops at its second file: new.csv has been written, and the message names
  // new-points.csv.
  EXPECT_EQ(said, "cannot create " + Full("new.json") + ": File too large\n" + "cannot write " + Full("old.json") +
                      ": File too large\n" + "cannot create " + Full("new-points.csv") + ": File too large\n");
  EXPECT_EQ(FileText("old.json"), "old");
  // The small CSV file fitted; the one that did not is not there, and no
  // temporary file is.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"new.csv", "old.json"}));
}

}  // namespace
