// Reading a process's parent from its /proc stat file, where the process may end at any moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/process_tree.h"
#include "support/temp_dir.h"

namespace vorlo::platform {
namespace {

TEST(ParentInStatFile, ReadsTheLiveProcessesParent) {
  EXPECT_EQ(parent_in_stat_file("/proc/self/stat"), getppid());
}

TEST(ParentInStatFile, ReadsOrRefusesEachStatText) {
  struct Case {
    const char* name;
    std::string stat;
    std::optional<pid_t> parent;
  };
  const Case cases[] = {
      {"plain name", "42 (vorlo-core) S 7 42 42 0", 7},
      {"name with spaces and parentheses", "42 (a) b) (c) R 9 42 42 0", 9},
      {"cut after the name", "42 (vorlo-core)", std::nullopt},
      {"no name at all", "42 S 7", std::nullopt},
      {"empty", "", std::nullopt},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(dir / "stat", c.stat);
    EXPECT_EQ(parent_in_stat_file(dir / "stat"), c.parent);
  }
}

// A read that fails after the open succeeded (a process that ended in between gives ESRCH; a
// folder gives EISDIR) is "no parent", not an exception out of the tree stop.
TEST(ParentInStatFile, AFailedReadIsNoParent) {
  testing::TempDir dir;
  EXPECT_EQ(parent_in_stat_file(dir.path()), std::nullopt);
  EXPECT_EQ(parent_in_stat_file(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace vorlo::platform
