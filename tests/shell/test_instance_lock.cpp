/*
 * Tests the per-data-folder instance lock. take_instance_lock creates the folder and an app.lock
 * file, holds an exclusive lock on it, and refuses a second holder of the same folder with a
 * French message. hold_instance_lock, given the lock already held, takes it again when the folder
 * was removed in the meantime. Errors name the path and end with the system text and its errno.
 */
#include <gtest/gtest.h>

#include "main/instance_lock.h"
#include "shell_fixtures.h"

namespace vorlo::shell {
namespace {

using testing::TempDir;

TEST(InstanceLock, CreatesTheFolderWithItsParentsAndAnEmptyLockFile) {
  TempDir tmp;
  const auto dir = tmp / "a/b/c";
  auto lock = take_instance_lock(dir);
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(std::filesystem::file_size(dir / "app.lock"), 0u);
}

TEST(InstanceLock, ExcludesPerDataFolder) {
  TempDir tmp;
  auto first = take_instance_lock(tmp / "one");
  ASSERT_TRUE(first) << first.error();
  // The second attempt is refused even though the first holder is in the same process.
  auto again = take_instance_lock(tmp / "one");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Vorlo est déjà ouvert.");
  auto other = take_instance_lock(tmp / "two");
  EXPECT_TRUE(other) << other.error();
}

TEST(InstanceLock, ReleasedWhenTheHolderGoesAway) {
  TempDir tmp;
  { auto first = take_instance_lock(tmp.path()); }
  EXPECT_TRUE(take_instance_lock(tmp.path()));
}

TEST(InstanceLock, StaleLockFileDoesNotBlockAndIsLeftAsItWas) {
  TempDir tmp;
  // Only the lock on app.lock decides, not whether the file exists, and its content is never
  // rewritten.
  testing::write_file(tmp / "app.lock", "left by an earlier run");
  auto lock = take_instance_lock(tmp.path());
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ(testing::read_file(tmp / "app.lock"), "left by an earlier run");
}

TEST(InstanceLock, DataFolderNamingAFileIsReported) {
  TempDir tmp;
  const auto file = tmp / "plain-file";
  testing::write_file(file);
  auto lock = take_instance_lock(file);
  ASSERT_FALSE(lock);
  const std::string prefix = "dossier de données inaccessible (" + file.string() + ") : ";
  EXPECT_TRUE(lock.error().starts_with(prefix)) << lock.error();
  // The system text may vary, so only the French prefix, the errno marker and the closing
  // parenthesis are pinned.
  EXPECT_TRUE(lock.error().ends_with(")")) << lock.error();
  EXPECT_NE(lock.error().find(" (os error "), std::string::npos) << lock.error();
}

TEST(InstanceLock, UnopenableLockFileIsReported) {
  TempDir tmp;
  std::filesystem::create_directory(tmp / "app.lock");  // a folder cannot be opened read-write
  auto lock = take_instance_lock(tmp.path());
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), "verrou d'instance impossible (" + (tmp / "app.lock").string() +
                              ") : Is a directory (os error 21)");
}

// The lock as the entry keeps it.
void take_first(InstanceLock& held, const std::filesystem::path& dir) {
  auto lock = take_instance_lock(dir);
  ASSERT_TRUE(lock) << lock.error();
  held.lock.emplace(std::move(*lock));
}

TEST(InstanceLock, HeldAgainInAFolderMadeAfreshAfterItsRemoval) {
  TempDir tmp;
  const auto dir = tmp / "data";
  InstanceLock held;
  take_first(held, dir);
  // While the folder is still there, hold_instance_lock succeeds, and the original lock still
  // excludes others.
  ASSERT_TRUE(hold_instance_lock(held, dir)) << "still in place: nothing to take again";
  EXPECT_FALSE(take_instance_lock(dir));

  std::filesystem::remove_all(dir);
  // The new lock is a temporary, dropped at the end of this statement, before the folder is
  // removed again.
  EXPECT_TRUE(take_instance_lock(dir)) << "a removed folder's lock excludes nobody";
  std::filesystem::remove_all(dir);

  // The folder and lock file are created afresh and locked, so the same process excludes others
  // again.
  auto again = hold_instance_lock(held, dir);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "app.lock"));
  auto second = take_instance_lock(dir);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Vorlo est déjà ouvert.");
}

TEST(InstanceLock, NewFolderTakenByAnotherInstanceFirstIsRefused) {
  TempDir tmp;
  const auto dir = tmp / "data";
  InstanceLock held;
  take_first(held, dir);
  std::filesystem::remove_all(dir);
  // Another holder locks the new folder before hold_instance_lock runs, so taking it again must
  // fail with the "already open" text.
  auto other = take_instance_lock(dir);
  ASSERT_TRUE(other) << other.error();

  auto again = hold_instance_lock(held, dir);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Vorlo est déjà ouvert.");
}

}  // namespace
}  // namespace vorlo::shell
