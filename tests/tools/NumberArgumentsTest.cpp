/*
 * Feeds option texts to the whole-number, decimal, slice and list readers and checks that a text
 * is either turned into the right value or refused with an EToolUsage whose message matches word
 * for word. The first three readers are driven by tables: a case holds a text and its outcome, and
 * a marker in it (an empty refusal, or an index of 0 or more) picks the accepting or the refusing
 * branch. The list reader has two plain tests instead. The tests keep no state between them, so
 * their order does not matter.
 */
#include "tools/common/NumberArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One value for a whole-number option: the number taken, or the message of
// its refusal.
struct WholeCase {
  const char* Text;
  int Least;
  int Most;
  // Refused cases carry 0 as a filler, which the refusing branch does not read.
  int Number;           // when Refusal is empty
  const char* Refusal;  // empty: taken
};

// A case shows as the text it gives (quoted: it may be empty or hold
// blanks) and the range, not as its raw bytes, which hold addresses.
void PrintTo(const WholeCase& c, std::ostream* os) {
  *os << '\'' << c.Text << "' from " << c.Least << " to " << c.Most;
}

class TakesWholeNumbers : public ::testing::TestWithParam<WholeCase> {};

TEST_P(TakesWholeNumbers, OrRefusesThemByName) {
  const WholeCase& c = GetParam();
  if (*c.Refusal == '\0') {
    // No catch here: a refusal of a text that should be taken leaves the test body as an
    // exception, which googletest reports as a failure by default.
    EXPECT_EQ(WholeNumberArgument("--runs", c.Text, c.Least, c.Most), c.Number) << c.Text;
    return;
  }
  try {
    WholeNumberArgument("--runs", c.Text, c.Least, c.Most);
    // Reached when the reader returned instead of throwing; without this line a text wrongly taken
    // would pass unnoticed.
    ADD_FAILURE() << "'" << c.Text << "' was taken";
  } catch (const EToolUsage& e) {
    // Both sides are C strings, so EXPECT_EQ would compare their addresses, not their text.
    EXPECT_STREQ(e.what(), c.Refusal);
  }
}

// Both limits are inclusive: 2 passes with a least of 2, and 14 with a most of 14. The expected
// wording depends on the upper limit: INT_MAX gives "of at least 2", a smaller one gives "from 0
// to 14". "-0" is refused although its value lies in 0 to 14, while "-3" is taken from -5 to 5.
// Leading zeros stay decimal, so "007" is 7. A number too large for an int gets the same message
// as one out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakesWholeNumbers,
    ::testing::Values(WholeCase{"5", 2, INT_MAX, 5, ""}, WholeCase{"2", 2, INT_MAX, 2, ""},
                      WholeCase{"14", 0, 14, 14, ""}, WholeCase{"-3", -5, 5, -3, ""},
                      WholeCase{"007", 1, INT_MAX, 7, ""},
                      WholeCase{"", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not ''"},
                      WholeCase{"5x", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not '5x'"},
                      WholeCase{"5 ", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not '5 '"},
                      WholeCase{" 5", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not ' 5'"},
                      WholeCase{"+5", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not '+5'"},
                      WholeCase{"2.5", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not '2.5'"},
                      WholeCase{"1", 2, INT_MAX, 0, "--runs needs a whole number of at least 2, not '1'"},
                      WholeCase{"-1", 0, 14, 0, "--runs needs a whole number from 0 to 14, not '-1'"},
                      WholeCase{"-0", 0, 14, 0, "--runs needs a whole number from 0 to 14, not '-0'"},
                      WholeCase{"15", 0, 14, 0, "--runs needs a whole number from 0 to 14, not '15'"},
                      WholeCase{"99999999999", 2, INT_MAX, 0,
                                "--runs needs a whole number of at least 2, not '99999999999'"},
                      WholeCase{"0x10", 0, INT_MAX, 0, "--runs needs a whole number of at least 0, not '0x10'"}),
    [](const ::testing::TestParamInfo<WholeCase>& info) { return "Case" + std::to_string(info.index); });

struct DecimalCase {
  const char* Text;
  double Number;        // when Refusal is empty
  const char* Refusal;  // empty: taken
};

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << '\'' << c.Text << '\''; }

class TakesDecimalNumbers : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(TakesDecimalNumbers, OrRefusesThemByName) {
  const DecimalCase& c = GetParam();
  if (*c.Refusal == '\0') {
    // The limits 0.1 and 600 are written here, in the refusing call below and in the table's
    // messages; a change to them must reach all three.
    EXPECT_DOUBLE_EQ(DecimalArgument("--seconds", c.Text, 0.1, 600), c.Number) << c.Text;
    return;
  }
  try {
    DecimalArgument("--seconds", c.Text, 0.1, 600);
    ADD_FAILURE() << "'" << c.Text << "' was taken";
  } catch (const EToolUsage& e) {
    EXPECT_STREQ(e.what(), c.Refusal);
  }
}

// "1e2" would be 100 and within the range, yet exponents are refused, as are "inf" and "nan". A
// bare range comparison would not stop nan, since it is neither below 0.1 nor above 600.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakesDecimalNumbers,
    ::testing::Values(DecimalCase{"3", 3, ""}, DecimalCase{"0.1", 0.1, ""}, DecimalCase{".5", 0.5, ""},
                      DecimalCase{"600", 600, ""},
                      DecimalCase{"", 0, "--seconds needs a number from 0.1 to 600, not ''"},
                      DecimalCase{"3s", 0, "--seconds needs a number from 0.1 to 600, not '3s'"},
                      DecimalCase{"1e2", 0, "--seconds needs a number from 0.1 to 600, not '1e2'"},
                      DecimalCase{"-1", 0, "--seconds needs a number from 0.1 to 600, not '-1'"},
                      DecimalCase{"inf", 0, "--seconds needs a number from 0.1 to 600, not 'inf'"},
                      DecimalCase{"nan", 0, "--seconds needs a number from 0.1 to 600, not 'nan'"},
                      DecimalCase{"1.2.3", 0, "--seconds needs a number from 0.1 to 600, not '1.2.3'"},
                      DecimalCase{".", 0, "--seconds needs a number from 0.1 to 600, not '.'"},
                      DecimalCase{"0.05", 0, "--seconds needs a number from 0.1 to 600, not '0.05'"},
                      DecimalCase{"601", 0, "--seconds needs a number from 0.1 to 600, not '601'"}),
    [](const ::testing::TestParamInfo<DecimalCase>& info) { return "Case" + std::to_string(info.index); });

struct SliceCase {
  const char* Text;
  // No valid index is negative, so -1 is free to mark a refusal; Count is then an unread 0.
  int Index;  // -1: refused
  int Count;
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << '\'' << c.Text << '\''; }

class TakesSlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(TakesSlices, OrRefusesThemByName) {
  const SliceCase& c = GetParam();
  if (c.Index >= 0) {
    const SliceArgument slice = SliceArgumentOf("--slice", c.Text);
    EXPECT_EQ(slice.Index, c.Index) << c.Text;
    EXPECT_EQ(slice.Count, c.Count) << c.Text;
    return;
  }
  try {
    SliceArgumentOf("--slice", c.Text);
    ADD_FAILURE() << "'" << c.Text << "' was taken";
  } catch (const EToolUsage& e) {
    // The refusal differs between cases in the quoted text alone, so it is built here and not
    // stored in the table.
    EXPECT_EQ(e.what(), "--slice needs a slice K/N with 0 <= K < N, not '" + std::string(c.Text) + "'");
  }
}

// K counts from 0, so "2/3" is the last slice of three and "3/3" is already outside. "0/0" fails
// because no K is below 0.
INSTANTIATE_TEST_SUITE_P(Cases, TakesSlices,
                         ::testing::Values(SliceCase{"0/1", 0, 1}, SliceCase{"2/3", 2, 3}, SliceCase{"3/3", -1, 0},
                                           SliceCase{"0/0", -1, 0}, SliceCase{"1", -1, 0}, SliceCase{"1/", -1, 0},
                                           SliceCase{"/2", -1, 0}, SliceCase{"-1/2", -1, 0},
                                           SliceCase{"1/2x", -1, 0}, SliceCase{"1/2/3", -1, 0}),
                         [](const ::testing::TestParamInfo<SliceCase>& info) {
                           // Test names may hold just letters, digits and underscores, so the
                           // index stands in for the text. A case inserted in the middle renumbers
                           // those after it.
                           return "Case" + std::to_string(info.index);
                         });

TEST(WholeNumberList, TakesEveryItemInOrder) {
  // The items are neither sorted nor limited to one side of the range: 3, 0, 14 come back as
  // written, with both limits among them.
  EXPECT_EQ(WholeNumberListArgument("--helpers", "3,0,14", 0, 14), (std::vector<int>{3, 0, 14}));
  EXPECT_EQ(WholeNumberListArgument("--helpers", "7", 0, 14), (std::vector<int>{7}));
}

TEST(WholeNumberList, RefusesTheWholeListForOneBadItem) {
  // Covers empty items at the start, middle and end, a non-number, values beyond either limit and
  // a wrong separator.
  for (const char* text : {"", ",", "1,", ",1", "1,,2", "1,x", "1,15", "1,-2", "1;2"}) {
    try {
      WholeNumberListArgument("--helpers", text, 0, 14);
      ADD_FAILURE() << "'" << text << "' was taken";
    } catch (const EToolUsage& e) {
      // The message quotes the whole list, not the item at fault: "1,15" ends in "not '1,15'".
      EXPECT_EQ(e.what(), "--helpers needs a comma-separated list of whole numbers from 0 to 14, not '" +
                              std::string(text) + "'");
    }
  }
}

}  // namespace
