/*
 * Tests make_private_dir and make_private_file. make_private_dir returns a false value on success
 * and a true one when a file stands at the path. A new folder is created 0700, and an existing one
 * is narrowed to 0700 only when it holds vorlo.db. A file loses group and other access, and a
 * missing file is not an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/private_files.h"
#include "support/temp_dir.h"

namespace vorlo::base {
namespace {
namespace fs = std::filesystem;
using vorlo::testing::mode_of;

TEST(PrivateFiles, DataFolderIsOnlyTheOwners) {
  const struct {
    const char* name;
    bool exists;
    bool holds_store;
    unsigned before;
    unsigned after;
  } cases[] = {
      {"a new folder is created 0700", false, false, 0, 0700},
      {"an existing store folder is repaired", true, true, 0755, 0700},
      {"an owner-only store folder stays so", true, true, 0700, 0700},
      {"a folder without a store is left alone", true, false, 0755, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vorlo::testing::TempDir tmp;
    // The folder is two levels below the temporary folder, so the new-folder case also shows that
    // missing parents are created.
    const auto dir = tmp / "home" / ".vorlo";
    if (c.exists) {
      fs::create_directories(dir);
      // An empty vorlo.db is enough for the folder to count as holding a store.
      if (c.holds_store) std::ofstream(dir / "vorlo.db") << "";
      ::chmod(dir.c_str(), c.before);
    }
    EXPECT_FALSE(make_private_dir(dir));
    EXPECT_EQ(mode_of(dir), c.after);
  }
}

TEST(PrivateFiles, AFileNamedLikeTheFolderIsAnError) {
  vorlo::testing::TempDir tmp;
  std::ofstream(tmp / "file") << "x";
  EXPECT_TRUE(make_private_dir(tmp / "file"));
}

TEST(PrivateFiles, FileLosesGroupAndOtherAccess) {
  vorlo::testing::TempDir tmp;
  const auto file = tmp / "vorlo.db";
  std::ofstream(file) << "";
  ::chmod(file.c_str(), 0644);
  make_private_file(file);
  EXPECT_EQ(mode_of(file), 0600u);
  make_private_file(tmp / "missing");  // nothing to do, no error
}

}  // namespace
}  // namespace vorlo::base
