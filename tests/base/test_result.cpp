#include <gtest/gtest.h>

#include <string>

#include "base/result.h"

namespace vorlo {
namespace {

Result<int> number(bool ok) { return ok ? Result<int>(7) : fail("no number"); }
Result<> step(bool ok) { return ok ? Result<>() : fail("step failed"); }

Result<std::string> both(bool first, bool second) {
  const int n = TRY(number(first));
  TRY(step(second));
  return std::to_string(n);
}

TEST(Try, HandsBackTheFirstErrorOrYieldsTheValue) {
  const struct {
    bool first, second;
    bool ok;
    std::string text;  // the value, else the error
  } cases[] = {
      {true, true, true, "7"},
      {false, true, false, "no number"},
      {true, false, false, "step failed"},
      {false, false, false, "no number"},
  };
  for (const auto& c : cases) {
    const auto r = both(c.first, c.second);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    EXPECT_EQ(c.ok ? *r : r.error(), c.text);
  }
}

}  // namespace
}  // namespace vorlo
