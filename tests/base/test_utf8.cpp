/*
 * Tests base/utf8. is_valid, make_valid, length, truncate and trim_space must agree on how bytes
 * split into code points, with each invalid maximal subpart counted and repaired as one U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace vorlo::utf8 {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Each invalid maximal subpart becomes one U+FFFD and counts as one code point.
TEST(Utf8, ValidatesRepairsAndCounts) {
  // "\xE2\x82x" is a valid start cut short by 'x', so it gives one U+FFFD and a length of 2. In
  // "\xE0\x80\x80", 0x80 cannot follow 0xE0, so each byte is its own subpart: three U+FFFD, and 9
  // + 3 = 12.
  const struct {
    std::string in;
    bool valid;
    std::string repaired;
    std::size_t code_points;
  } cases[] = {
      {"", true, "", 0},
      {"été 🌞", true, "été 🌞", 5},
      {"d\xC3\xA9marrage \xE2\x80\xA6", true, "démarrage …", 11},
      {"a\xFF b", false, "a" + kFffd + " b", 4},
      {"cut \xC3", false, "cut " + kFffd, 5},
      {"cut \xF0\x9F\x98", false, "cut " + kFffd, 5},
      {"overlong \xC0\xAF", false, "overlong " + kFffd + kFffd, 11},
      {"overlong \xE0\x80\x80", false, "overlong " + kFffd + kFffd + kFffd, 12},
      {"surrogate \xED\xA0\x80", false, "surrogate " + kFffd + kFffd + kFffd, 13},
      {"past max \xF4\x90\x80\x80", false, "past max " + kFffd + kFffd + kFffd + kFffd, 13},
      {"lone \x80\xBF", false, "lone " + kFffd + kFffd, 7},
      {"\xE2\x82x", false, kFffd + "x", 2},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid(c.in), c.valid) << c.in;
    EXPECT_EQ(make_valid(c.in), c.repaired) << c.in;
    EXPECT_EQ(length(c.in), c.code_points) << c.in;
  }
}

TEST(Utf8, TruncatesOnCodePointBoundaries) {
  const struct {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"ab🌞c", 2, "ab"}, {"ab🌞c", 3, "ab🌞"}, {"ab🌞c", 9, "ab🌞c"}, {"été", 1, "é"},
      {"", 3, ""},        {"abc", 0, ""},       {"a\xC3", 1, "a"},     {"a\xC3", 2, "a\xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate(c.in, c.max), c.out) << c.in << " " << c.max;
}

TEST(Utf8, TrimsUnicodeSpaceAtBothEnds) {
  // Trimming stops at an invalid byte, so "\xFF 1 " keeps its front and only loses the trailing
  // space.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  51234\n", "51234"}, {"\xC2\xA0\xE2\x80\x83 tok \xE3\x80\x80", "tok"},
      {"\t\r\n", ""},         {"a b", "a b"},
      {"\xFF 1 ", "\xFF 1"},  {"\xE2\x80\xA8x\xE2\x80\xA9", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorlo::utf8
