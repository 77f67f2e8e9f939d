#include "report/Export.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Failure.h"
#include "tests/report/JsonReader.h"
#include "tests/report/TempFolder.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<double> Points(double base) {
  std::vector<double> points;
  for (int i = 1; i <= 255; ++i) points.push_back(base + i / 7.0);
  return points;
}

ExportDocument SampleDocument() {
  ExportDocument d;
  d.Command = "bench";
  d.ToolVersion = "1.2.3.4";
  d.Lines = {"CharPos_QZV_Hll_1_a\t0\t269", "line with \"quotes\", a \\ and\na break"};
  d.CpuText = "AMD EPYC \x01 5\xC2\xB5m \x7F";
  d.MeasuredClockMHz = 2994.5;
  d.Environment.AllowedProcessors = {0, 1, 2, 14};
  d.Environment.ProcessorUsed = 2;
  d.Environment.NiceBefore = 0;
  d.Environment.NiceAsked = -2;
  d.Environment.NiceObtained = 0;
  d.Environment.PriorityRaised = false;
  d.Environment.StealSeconds = 0.25;
  d.Environment.Kernel = "Linux 6.1.0 #1 SMP x86_64";
  d.Environment.Distribution = "Debian GNU/Linux 12 (bookworm)";
  ExportCandidate c;
  c.Name = "CharPos_QZV_Hll_1_a";
  c.AlignmentDigit = "0";
  c.Runs.push_back({269.25, 261.0, Points(1), Points(0.5)});
  c.Runs.push_back({301.0, std::nullopt, Points(2), {}});
  c.Runs.push_back({std::nullopt, 250.5, {}, Points(3)});  // the steadier figure alone, as a comparison measures
  d.Candidates.push_back(c);
  d.Comparison = ExportComparison{"CharPos_Nox_Hll_1_a", "CharPos_Nox_Hll_1_b", 1.0021, 0.993, 1.011,
                                  "no difference found (\u00b1 0.9 %)", 20};
  return d;
}

class ExportTest : public TempFolderTest {};

TEST_F(ExportTest, JsonReadsBackWithEveryField) {
  const ExportDocument d = SampleDocument();
  WriteExportJson(d, "out.json");
  const JsonValue j = JsonReader::Parse(FileText("out.json"));
  EXPECT_EQ(j["command"].String, "bench");
  EXPECT_EQ(j["tool_version"].String, "1.2.3.4");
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
    EXPECT_EQ(c["runs"][0]["value_points"][i].Number, d.Candidates[0].Runs[0].ValuePoints[i]);  // exact round trip
    EXPECT_EQ(c["runs"][0]["stable_points"][i].Number, d.Candidates[0].Runs[0].StablePoints[i]);
  }
  EXPECT_TRUE(c["runs"][1]["stable"].IsNull());
  EXPECT_TRUE(c["runs"][1]["stable_points"].Array.empty());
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

TEST_F(ExportTest, EmptyDocumentAndMissingFiguresAreStillJson) {
  ExportDocument d;
  d.Environment.StealSeconds = std::nullopt;
  d.MeasuredClockMHz = NAN;  // not a JSON number
  const JsonValue j = JsonReader::Parse(ExportJsonText(d));
  EXPECT_TRUE(j["comparison"].IsNull());
  EXPECT_TRUE(j["candidates"].Array.empty());
  EXPECT_TRUE(j["lines"].Array.empty());
  EXPECT_TRUE(j["environment"]["measured_clock_mhz"].IsNull());
  EXPECT_TRUE(j["environment"]["steal_seconds"].IsNull());
  EXPECT_TRUE(j["environment"]["processor_used"].IsNull());
  // In the CSV files a missing figure is an empty field.
  WriteExportCsv(d, "empty.csv");
  const std::string environment = FileText("empty-environment.csv");
  EXPECT_NE(environment.find("\r\nprocessor_used,\r\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("\r\nsteal_seconds,\r\n"), std::string::npos) << environment;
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
    EXPECT_NO_THROW(JsonReader::Parse(JsonString(c.text))) << c.json;
  }
}

TEST_F(ExportTest, TheReaderRefusesWhatIsNotJson) {
  const char* bad[] = {"", "{", "{\"a\":1,}", "[1,]", "[01]", "[1.]", "[.5]", "\"a\nb\"", "{\"a\" 1}",
                       "[1] x", "\"\\x\"", "\"\\ud800\"", "nul", "{\"a\":1,\"a\":2}", "[NaN]"};
  for (const char* text : bad) EXPECT_THROW(JsonReader::Parse(text), std::runtime_error) << text;
  EXPECT_EQ(JsonReader::Parse("\"\\ud83d\\ude00\"").String, "\xF0\x9F\x98\x80");
  EXPECT_EQ(JsonReader::Parse(" [-1.5e2, true] ")[0].Number, -150);
}

TEST_F(ExportTest, CsvFieldsAndFiles) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {{"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field);

  EXPECT_EQ(ExportCsvPaths("out/run.csv"),
            (std::vector<std::string>{"out/run.csv", "out/run-points.csv", "out/run-environment.csv"}));
  EXPECT_EQ(ExportCsvPaths("a.b/run"), (std::vector<std::string>{"a.b/run", "a.b/run-points.csv", "a.b/run-environment.csv"}));

  const ExportDocument d = SampleDocument();
  WriteExportCsv(d, "run.csv");
  const std::string runs = FileText("run.csv");
  EXPECT_EQ(runs,
            "candidate,alignment,run,value,stable\r\n"
            "CharPos_QZV_Hll_1_a,0,1,269.25,261\r\n"
            "CharPos_QZV_Hll_1_a,0,2,301,\r\n"
            "CharPos_QZV_Hll_1_a,0,3,,250.5\r\n");
  const std::string points = FileText("run-points.csv");
  EXPECT_EQ(points.substr(0, points.find("\r\n")), "candidate,alignment,run,string,value_point,stable_point");
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 1 + 3 * 255);
  EXPECT_NE(points.find("\r\nCharPos_QZV_Hll_1_a,0,2,255,38.42857142857143,\r\n"), std::string::npos);
  EXPECT_NE(points.find("\r\nCharPos_QZV_Hll_1_a,0,3,1,,3.142857142857143\r\n"), std::string::npos);
  const std::string environment = FileText("run-environment.csv");
  EXPECT_NE(environment.find("\r\nnice_obtained,0\r\n"), std::string::npos);
  EXPECT_NE(environment.find("\r\nprocessors_allowed,0 1 2 14\r\n"), std::string::npos);
  EXPECT_NE(environment.find("\r\ncompare_verdict,no difference found (\u00b1 0.9 %)\r\n"), std::string::npos);
  EXPECT_NE(environment.find("\r\nline 2,\"line with \"\"quotes\"\", a \\ and\na break\"\r\n"), std::string::npos);
}

TEST_F(ExportTest, UnwritableFileIsNamedAndNothingIsLeftBehind) {
  const ExportDocument d = SampleDocument();
  try {
    WriteExportJson(d, "missing/out.json");
    FAIL() << "no failure";
  } catch (const EFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot write missing/out.json: ", 0), 0u) << e.what();
  }
  // An existing file is replaced as a whole.
  { std::ofstream("old.json") << "old text that is longer than nothing"; }
  WriteExportJson(d, "old.json");
  EXPECT_NO_THROW(JsonReader::Parse(FileText("old.json")));
  EXPECT_FALSE(std::ifstream("old.json.part").good());
}

// A write that fails part-way (here at the file-size limit, as on a full
// disk) names the file and leaves neither it nor the half-written part.
TEST_F(ExportTest, AWriteThatFailsPartWayLeavesNothing) {
  const ExportDocument d = SampleDocument();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    WriteExportJson(d, "out.json");
  } catch (const EFailure& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(message, std::string("Cannot write out.json: ") + std::strerror(EFBIG));
  EXPECT_TRUE(Entries().empty()) << ::testing::PrintToString(Entries());
}

}  // namespace
