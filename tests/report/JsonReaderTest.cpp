#include "report/JsonReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/report/TempFolder.h"

namespace {

using ::testing::HasSubstr;

// What each grammar takes: the lenient one what other people's exports have
// always been read with, the strict one RFC 8259 alone; a text either
// refuses is refused with what is wrong.
TEST(JsonReader, EachGrammarTakesItsTextsAndNamesWhatItRefuses) {
  const struct {
    const char* Text;
    const char* Lenient;  // null: read; else what the message holds
    const char* Strict;
  } cases[] = {
      {"{\"a\": [1, -2.5e3, 0, true, false, null, \"x\"]}", nullptr, nullptr},
      {" \r\n\t[ ] ", nullptr, nullptr},
      {"007", nullptr, "'007' is no number"},
      {"-.5", nullptr, "'-.5' is no number"},
      {"1.e5", nullptr, "'1.e5' is no number"},
      {"{\"a\": 1, \"a\": 2}", nullptr, "the key 'a' given twice"},
      {"1.", nullptr, "'1.' is no number"},
      {"+1", "expected a number (found '+')", "expected a number (found '+')"},
      {"1e999", "'1e999' is no number", "'1e999' is no number"},
      {"[1, 2", "expected ']' (cut off at the end)", "expected ']' (cut off at the end)"},
      {"[1] 2", "more text after the document", "more text after the document"},
      {"{1: 2}", "expected a key (found '1')", "expected a key (found '1')"},
      {"nul", "expected null", "expected null"},
      {"\"a\tb\"", "a control byte inside a text", "a control byte inside a text"},
      {"\"\\x\"", "a bad escape in a text", "a bad escape in a text"},
      {"\"\\ud800\"", "a lone surrogate", "a lone surrogate"},
  };
  for (const auto& c : cases) {
    for (const JsonGrammar grammar : {JsonGrammar::Lenient, JsonGrammar::Strict}) {
      const char* expected = grammar == JsonGrammar::Lenient ? c.Lenient : c.Strict;
      try {
        ParseJson(c.Text, grammar);
        EXPECT_EQ(expected, nullptr) << c.Text << " was read";
      } catch (const JsonError& e) {
        ASSERT_NE(expected, nullptr) << c.Text << ": " << e.what();
        EXPECT_THAT(e.what(), HasSubstr(expected)) << c.Text;
      }
    }
  }
}

TEST(JsonReader, ValuesReadWhole) {
  const JsonValue v = ParseJson("{\"name\": \"A\\u005fa \\ud83d\\ude00\", \"runs\": [{\"value\": 12.5}, {}], \"x\": null}");
  EXPECT_EQ(v["name"].String, "A_a \xF0\x9F\x98\x80");
  ASSERT_EQ(v["runs"].Array.size(), 2u);
  EXPECT_EQ(v["runs"][0]["value"].Number, 12.5);
  EXPECT_EQ(v["runs"][1].Type, JsonValue::Kind::Object);
  EXPECT_TRUE(v["x"].IsNull());
  EXPECT_THROW(v["none"], std::runtime_error);
  EXPECT_THROW(v["runs"][2], std::runtime_error);
}

// Whatever a text holds, what is kept of it is bounded.
TEST(JsonReader, StringsNumbersAndNestingAreBounded) {
  const std::string longest(MaxJsonString, 'x');
  EXPECT_EQ(ParseJson("\"" + longest + "\"").String.size(), MaxJsonString);
  EXPECT_THAT([&] { ParseJson("\"" + longest + "y\""); }, ::testing::ThrowsMessage<JsonError>(HasSubstr("a text longer than 65536 bytes")));
  const std::string digits(MaxJsonNumberText + 10, '1');
  EXPECT_THAT([&] { ParseJson(digits, JsonGrammar::Strict); },
              ::testing::ThrowsMessage<JsonError>(HasSubstr("a number of more than 64 characters")));
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(ParseJson(nested(MaxJsonDepth)));
  EXPECT_THAT([&] { ParseJson(nested(MaxJsonDepth + 2)); },
              ::testing::ThrowsMessage<JsonError>(HasSubstr("nesting deeper than 64")));
  // The line where reading stopped comes with the message.
  EXPECT_THAT([&] { ParseJson("[\n1,\n2,\n}"); }, ::testing::ThrowsMessage<JsonError>(HasSubstr("line 4: ")));
}

class JsonReaderFile : public TempFolderTest {};

// A file is read in chunks of 1 MiB: numbers and texts that a chunk's end
// cuts in two read as if whole, whichever way they are read. The blanks in
// front move the chunk's end through every place of a group of values.
TEST_F(JsonReaderFile, ValuesCutByTheEndOfAChunkReadWhole) {
  const char* const numbers[] = {"7", "2.5", "-3.25", "1000.5", "12345.5", "0.125", "-64"};
  const double values[] = {7, 2.5, -3.25, 1000.5, 12345.5, 0.125, -64};
  std::string group;
  double groupSum = 0;
  for (size_t k = 0; k < 7; ++k) {
    group.append(numbers[k]).append(",");
    groupSum += values[k];
  }
  group.append("\"t\\u00e9xt\",");
  const size_t groups = ((size_t(1) << 20) + 2 * group.size()) / group.size();
  for (size_t blanks = 0; blanks < group.size(); ++blanks) {
    std::string text(blanks, ' ');
    text.append("[");
    for (size_t g = 0; g < groups; ++g) text.append(group);
    text.append("0]");
    WriteBytes("cut.json", text);
    for (const bool skipping : {false, true}) {
      const int fd = ::open("cut.json", O_RDONLY);
      ASSERT_GE(fd, 0);
      ByteStream in(fd);
      JsonReader json(in);
      double sum = 0;
      size_t numbersRead = 0, texts = 0;
      json.Array([&] {
        if (json.Peek() == '"') {
          EXPECT_EQ(json.String(), "t\xC3\xA9xt");
          ++texts;
          return;
        }
        ++numbersRead;
        if (!skipping || !json.SkipPlainNumber()) sum += json.Number();
      });
      json.End();
      ::close(fd);
      EXPECT_EQ(numbersRead, 7 * groups + 1) << blanks;
      EXPECT_EQ(texts, groups) << blanks;
      if (!skipping) {
        EXPECT_EQ(sum, groupSum * static_cast<double>(groups)) << blanks;
      }
    }
  }
}

}  // namespace
