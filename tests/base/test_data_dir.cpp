/*
 * Tests how data_dir picks its folder from the environment. VORLO_HOME is used exactly as given.
 * Otherwise HOME, then USERPROFILE, then TMPDIR gets ".vorlo" appended. An empty variable counts
 * as unset, and a temporary folder that does not exist falls back to /tmp.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/data_dir.h"
#include "support/scoped_env.h"

namespace vorlo::base {
namespace {

// Both programs take their folder from here, so a rule that differs between them cannot come
// back: an empty variable counts as unset everywhere.
TEST(DataDir, PicksTheFolder) {
  // "/usr" stands in the temporary-folder cases as a folder that exists, while "/no/such/folder"
  // forces the /tmp fallback.
  const struct {
    const char* name;
    std::optional<std::string> vorlo_home, home, userprofile, tmpdir;
    std::string expected;
  } cases[] = {
      {"VORLO_HOME as given", "/data/v", "/home/a", "/users/a", "/t", "/data/v"},
      {"a relative VORLO_HOME unchanged", "rel/dir/", "/home/a", {}, {}, "rel/dir/"},
      {"HOME before USERPROFILE", {}, "/home/a", "/users/a", "/t", "/home/a/.vorlo"},
      {"USERPROFILE alone", {}, {}, "/users/a", "/t", "/users/a/.vorlo"},
      {"the temporary folder last", {}, {}, {}, "/usr", "/usr/.vorlo"},
      {"an empty VORLO_HOME counts as unset", "", "/home/a", {}, {}, "/home/a/.vorlo"},
      {"an empty HOME counts as unset", {}, "", "/users/a", {}, "/users/a/.vorlo"},
      {"empty HOME and USERPROFILE", "", "", "", "/usr", "/usr/.vorlo"},
      {"no usable temporary folder", {}, {}, {}, "/no/such/folder", "/tmp/.vorlo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorlo::testing::ScopedEnv env;
    // TMP, TEMP and TEMPDIR are cleared, so only TMPDIR can supply the temporary folder in these
    // cases.
    env.set("VORLO_HOME", c.vorlo_home)
        .set("HOME", c.home)
        .set("USERPROFILE", c.userprofile)
        .set("TMPDIR", c.tmpdir)
        .unset("TMP")
        .unset("TEMP")
        .unset("TEMPDIR");
    EXPECT_EQ(data_dir(), std::filesystem::path(c.expected));
  }
}

}  // namespace
}  // namespace vorlo::base
