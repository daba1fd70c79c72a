/*
 * Tests that os_error_text gives the system's message followed by "(os error N)", including for a
 * code the system has no message for.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/os_error.h"

namespace vorlo::base {
namespace {

TEST(OsError, TextIsTheSystemsMessageAndTheNumber) {
  const struct {
    const char* name;
    int code;
    const char* text;
  } cases[] = {
      {"known code", ENOENT, "No such file or directory (os error 2)"},
      {"permission", EACCES, "Permission denied (os error 13)"},
      {"unknown code", 98765, "Unknown error 98765 (os error 98765)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_error_text(c.code), c.text) << c.name;
  }
}

}  // namespace
}  // namespace vorlo::base
