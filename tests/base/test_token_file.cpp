/*
 * Tests token files. parse_token accepts 32 to 256 characters after trimming Unicode space,
 * punctuation included, and refuses white space inside, DEL, non-ASCII letters and invalid UTF-8.
 * read_token_file reports Missing or Invalid. write_token_file leaves just the token at mode 0600,
 * even over an older 0644 file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/token_file.h"
#include "support/temp_dir.h"

namespace vorlo::base {
namespace {
namespace fs = std::filesystem;
using vorlo::testing::mode_of;
using vorlo::testing::TempDir;

// The shortest accepted length, also used to pad samples so that length is not why they are
// refused.
const std::string k32(32, 'a');

TEST(TokenFile, AcceptsWhatAnHttpHeaderCanCarry) {
  // In the refused cases padded with k32, the length is already enough, so only the marked
  // character causes the refusal. A blank file trims to empty and fails as too short.
  const struct {
    const char* name;
    std::string content;
    std::optional<std::string> token;
  } cases[] = {
      {"64 hex digits", std::string(64, 'f'), std::string(64, 'f')},
      {"the shortest", k32, k32},
      {"the longest", std::string(256, 'x'), std::string(256, 'x')},
      {"printable punctuation", "\"\\!~" + k32, "\"\\!~" + k32},
      {"ASCII white space around it", "  " + k32 + " \r\n", k32},
      {"Unicode white space around it", "\xE2\x80\x83" + k32 + "\xC2\xA0", k32},
      {"one too short", std::string(31, 'a'), std::nullopt},
      {"one too long", std::string(257, 'a'), std::nullopt},
      {"short, as a blank file", " \n\t", std::nullopt},
      {"empty", "", std::nullopt},
      {"a space inside", "abc def" + k32, std::nullopt},
      {"a tab inside", "abc\tdef" + k32, std::nullopt},
      {"a DEL character", k32 + "\x7F", std::nullopt},
      {"a letter outside ASCII", k32 + "\xC3\xA9", std::nullopt},
      {"invalid UTF-8", k32 + "\xFF", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_token(c.content), c.token) << c.name;
}

TEST(TokenFile, ReadGivesTheTokenOrWhyNot) {
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::optional<std::string> token;
    ReadFailure kind;  // when there is no token
  } cases[] = {
      {"a valid token", k32 + "\n", k32, {}},
      {"no file", {}, {}, ReadFailure::Missing},
      {"a blank file", "  \n", {}, ReadFailure::Invalid},
      {"a short token", "fake-token\n", {}, ReadFailure::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    // No content means no file, which gives Missing.
    if (c.content) vorlo::testing::write_file(tmp / "token", *c.content);
    auto token = read_token_file(tmp.path());
    if (c.token) {
      ASSERT_TRUE(token) << token.error().text;
      EXPECT_EQ(*token, *c.token);
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error().kind, c.kind) << token.error().text;
    }
  }
}

TEST(TokenFile, WrittenForTheOwnerOnly) {
  TempDir tmp;
  vorlo::testing::write_file(tmp / "token", "an older token");
  ::chmod((tmp / "token").c_str(), 0644);
  ASSERT_TRUE(write_token_file(tmp.path(), k32));
  EXPECT_EQ(vorlo::testing::read_file(tmp / "token"), k32);
  EXPECT_EQ(mode_of(tmp / "token"), 0600u);
  // Reading back confirms that the written file parses as the same token.
  EXPECT_EQ(read_token_file(tmp.path()).value_or(""), k32);
}

}  // namespace
}  // namespace vorlo::base
