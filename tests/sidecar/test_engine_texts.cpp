// The rules that turn the engine's output into error texts (its files: tests/base).
#include <gtest/gtest.h>

#include <string>

#include "sidecar/engine_launch.h"

namespace vorlo::sidecar {
namespace {

using namespace std::chrono_literals;

// Table tests for two text helpers: last_lines_report joins the output's last three lines, newest
// first, with " / ", dropping CRs and the final line break and keeping a blank line as empty;
// whole_seconds rounds a duration to whole seconds.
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

// Halves round up: 18500 ms gives 19 and 500 ms gives 1, while 18499 ms gives 18 and 499 ms gives
// 0.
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
