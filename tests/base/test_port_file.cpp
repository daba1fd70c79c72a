/*
 * Tests port files. parse_port accepts trimmed decimal text from 1 to 65535. read_port_file
 * reports the port or Missing, Invalid or Unreadable for prepared folders. write_port_file
 * replaces an earlier content whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/port_file.h"
#include "support/temp_dir.h"

namespace vorlo::base {
namespace {
namespace fs = std::filesystem;
using vorlo::testing::TempDir;

TEST(PortFile, AcceptsTrimmedDecimalPortsOnly) {
  // Trimming takes Unicode spaces, and one leading plus and leading zeros are accepted. Zero, any
  // other sign, overflow past 64 bits (a 20-digit number of nines), a non-digit inside and invalid
  // UTF-8 are all refused. The literals are split after "\xC2\xA0" and "\xC0\x80" because a hex
  // escape would otherwise absorb the following digits.
  const struct {
    const char* name;
    std::string content;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"digits", "8080", 8080},
      {"a line end after it", "8080\r\n", 8080},
      {"ASCII white space around it", "  \t8080 \n", 8080},
      {"Unicode white space around it",
       "\xC2\xA0"
       "8080\xE2\x80\x83",
       8080},  // no-break space and em space
      {"a leading plus", "+8080", 8080},
      {"leading zeros", "008080", 8080},
      {"the lowest port", "1", 1},
      {"the highest port", "65535", 65535},
      {"zero", "0", std::nullopt},
      {"plus zero", "+0", std::nullopt},
      {"empty", "", std::nullopt},
      {"white space only", " \r\n", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"two plus signs", "++8080", std::nullopt},
      {"a plus sign alone", "+", std::nullopt},
      {"above the range", "70000", std::nullopt},
      {"one above the range", "65536", std::nullopt},
      {"far above the range", "99999999999999999999", std::nullopt},
      {"letters", "abc", std::nullopt},
      {"a space inside", "80 80", std::nullopt},
      {"a letter after it", "8080x", std::nullopt},
      {"invalid UTF-8 after it", "8080\xFF", std::nullopt},
      {"an invalid sequence before it",
       "\xC0\x80"
       "8080",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_port(c.content), c.port) << c.name;
}

TEST(PortFile, ReadGivesThePortOrWhyNot) {
  const struct {
    const char* name;
    // prepare receives the TempDir folder. "no data folder" removes that folder, and the read
    // still reports Missing.
    void (*prepare)(const fs::path& dir);
    std::optional<std::uint16_t> port;
    ReadFailure kind;  // when there is no port
  } cases[] = {
      {"a written port", [](const fs::path& d) { (void)write_port_file(d, 4242); }, 4242, {}},
      {"no file", [](const fs::path&) {}, {}, ReadFailure::Missing},
      {"no data folder", [](const fs::path& d) { fs::remove(d); }, {}, ReadFailure::Missing},
      {"not a port",
       [](const fs::path& d) { vorlo::testing::write_file(d / "port", "80a"); },
       {},
       ReadFailure::Invalid},
      {"a folder named port",
       [](const fs::path& d) { fs::create_directories(d / "port" / "inside"); },
       {},
       ReadFailure::Unreadable},
  };
  // A folder named port exists but cannot be read as a file, so it gives Unreadable rather than
  // Missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    c.prepare(tmp.path());
    auto port = read_port_file(tmp.path());
    if (c.port) {
      ASSERT_TRUE(port) << port.error().text;
      EXPECT_EQ(*port, *c.port);
    } else {
      ASSERT_FALSE(port);
      EXPECT_EQ(port.error().kind, c.kind) << port.error().text;
      // Every failure carries a text, not just a kind.
      EXPECT_FALSE(port.error().text.empty());
    }
  }
}

TEST(PortFile, WriteReplacesAnEarlierPortWhole) {
  TempDir tmp;
  // The earlier "65535\n" is longer than "80". The exact comparison shows no tail is left and no
  // line end is added.
  vorlo::testing::write_file(tmp / "port", "65535\n");
  ASSERT_TRUE(write_port_file(tmp.path(), 80));
  EXPECT_EQ(vorlo::testing::read_file(tmp / "port"), "80");
}

}  // namespace
}  // namespace vorlo::base
