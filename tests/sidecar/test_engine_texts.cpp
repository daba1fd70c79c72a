// The rules that turn the engine's files and output into values and error texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sidecar/engine_launch.h"

namespace vorlo::sidecar {
namespace {

using namespace std::chrono_literals;

TEST(PortFile, AcceptsTrimmedDecimalPortsOnly) {
  const struct {
    std::string content;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"8080", 8080},
      {"8080\r\n", 8080},
      {"  \t8080 \n", 8080},
      {"\xC2\xA0"
       "8080\xE2\x80\x83",
       8080},  // no-break space and em space around it
      {"+8080", 8080},
      {"1", 1},
      {"65535", 65535},
      {"0", std::nullopt},
      {"", std::nullopt},
      {" \r\n", std::nullopt},
      {"-1", std::nullopt},
      {"++8080", std::nullopt},
      {"+", std::nullopt},
      {"70000", std::nullopt},
      {"65536", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"80 80", std::nullopt},
      {"8080x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_port_text(c.content), c.port) << '"' << c.content << '"';
}

TEST(EarlyExitReport, LastThreeLinesLastFirst) {
  const struct {
    std::string output;
    std::string report;
  } cases[] = {
      {"a\nb\nc\nd\n", "d / c / b"},
      {"x\n\ny\n", "y /  / x"},
      {"a\r\nb\r\n", "b / a"},
      {"a\nlast without lf", "last without lf / a"},
      {"only\n", "only"},
      {"", ""},
      {"\n", ""},
      {"bad \xff\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(last_lines_report(c.output), c.report) << c.output;
}

TEST(WholeSeconds, RoundsHalvesAwayFromZero) {
  const struct {
    std::chrono::nanoseconds duration;
    long secs;
  } cases[] = {
      {18700ms, 19}, {18499ms, 18}, {18500ms, 19}, {500ms, 1}, {499ms, 0}, {0ms, 0}, {20s, 20},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_seconds(c.duration), c.secs) << c.duration.count();
}

}  // namespace
}  // namespace vorlo::sidecar
