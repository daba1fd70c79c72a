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

enum class Why { Missing, Refused };

Result<int, Error<Why>> lookup(int key) {
  if (key < 0) return fail(Why::Refused, "negative key");
  if (key > 9) return fail(Why::Missing, "no such key");
  return key * 2;
}

Result<int, Error<Why>> twice(int key) { return TRY(lookup(key)) + TRY(lookup(key + 1)); }

TEST(Try, HandsBackAnErrorWithItsKind) {
  const struct {
    int key;
    bool ok;
    Why kind;
    std::string text;
  } cases[] = {
      {1, true, {}, ""},
      {-1, false, Why::Refused, "negative key"},
      {9, false, Why::Missing, "no such key"},  // the second lookup fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto r = twice(c.key);
    ASSERT_EQ(r.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*r, 6);
    } else {
      EXPECT_EQ(r.error().kind, c.kind);
      EXPECT_EQ(r.error().text, c.text);
    }
  }
}

}  // namespace
}  // namespace vorlo
