/*
 * Tests Result and TRY. TRY yields the value of a successful Result and returns the first failure
 * from the enclosing function. With Error<Lookup>, the kind travels together with the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/result.h"

namespace vorlo {
namespace {

Result<int> number(bool ok) { return ok ? Result<int>(7) : fail("no number"); }
Result<> step(bool ok) { return ok ? Result<>() : fail("step failed"); }

Result<std::string> both(bool first, bool second) {
  // When number fails, step never runs, so both failing still gives "no number".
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
    // The value or the error text, whichever the case expects, is compared with the same string.
    EXPECT_EQ(c.ok ? *r : r.error(), c.text);
  }
}

enum class Lookup { Missing, Refused };

Result<int, Error<Lookup>> find(int key) {
  if (key < 0) return fail(Lookup::Refused, "clé refusée");
  if (key > 9) return fail(Lookup::Missing, "clé absente");
  return key * 2;
}

// Each TRY returns from sum_of on failure; otherwise the doubled keys are added, for example 1 and
// 2 give 2 + 4 = 6.
Result<int, Error<Lookup>> sum_of(int a, int b) { return TRY(find(a)) + TRY(find(b)); }

// The kind a caller branches on travels with the text through every TRY.
TEST(Try, KeepsTheErrorKind) {
  const struct {
    int a, b;
    // The expected outcome is a whole Result, so a failure case checks both kind and text.
    Result<int, Error<Lookup>> expected;
  } cases[] = {
      {1, 2, 6},
      {-1, 2, fail(Lookup::Refused, "clé refusée")},
      {1, 10, fail(Lookup::Missing, "clé absente")},
      {10, -1, fail(Lookup::Missing, "clé absente")},
  };
  for (const auto& c : cases) EXPECT_EQ(sum_of(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

}  // namespace
}  // namespace vorlo
