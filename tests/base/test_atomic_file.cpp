/*
 * Tests write_file_atomically across four concerns. It checks the resulting mode for each FileMode
 * over new and existing targets under different umasks. It checks the failure kind, text and
 * temporary path when a folder is missing or a non-empty folder is in the way, and that a symlink
 * is replaced rather than written through. It also checks writers in several threads. Every case
 * works in a fresh TempDir and then checks which names remain there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "support/temp_dir.h"

namespace vorlo::base {
namespace {
namespace fs = std::filesystem;
using vorlo::testing::mode_of;
using vorlo::testing::read_file;
using vorlo::testing::TempDir;

// The process's umask for one test.
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor restores. The mask is process-wide, so
  // it must not leak into later cases.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// Names come in directory order, unsorted; the tests only compare against single-name vectors.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// For example, kept with no target under umask 077 gives 0666 & ~077 = 0600, while kept over an
// existing 0666 file stays 0666: the umask only shapes new files.
TEST(AtomicFile, WritesTheContentWithTheAskedMode) {
  const struct {
    const char* name;
    std::optional<unsigned> existing;  // the target's mode before, none: no target
    FileMode mode;
    mode_t umask;
    unsigned after;
  } cases[] = {
      {"a new file follows the umask", {}, FileMode::kept(), 022, 0644},
      {"a new file under a narrow umask", {}, FileMode::kept(), 077, 0600},
      {"an existing file keeps its mode", 0640, FileMode::kept(), 022, 0640},
      {"a kept mode is not narrowed by the umask", 0666, FileMode::kept(), 077, 0666},
      {"an executable entry stays executable", 0755, FileMode::kept(), 022, 0755},
      {"private over a shared file", 0644, FileMode::private_to_owner(), 022, 0600},
      {"private for a new file", {}, FileMode::private_to_owner(), 022, 0600},
      {"private whatever the umask", {}, FileMode::private_to_owner(), 0277, 0600},
      {"an exact mode", 0600, FileMode::exactly(0640), 022, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const auto file = tmp / "file";
    if (c.existing) {
      // The older content is longer than "new", so any leftover tail would show in the content
      // check.
      vorlo::testing::write_file(file, "an older and longer content");
      ::chmod(file.c_str(), *c.existing);
    }
    // Set just before the write under test and restored at the end of each iteration.
    ScopedUmask umask(c.umask);
    auto written = write_file_atomically(file, "new", c.mode);
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), c.after);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"file"}) << "no temporary file left";
  }
}

TEST(AtomicFile, FailuresSayWhereAndLeaveNoTemporaryFile) {
  const struct {
    const char* name;
    const char* target;  // below the test folder
    WriteFailure kind;
    std::string text;
  } cases[] = {
      {"the folder is missing", "missing/file", WriteFailure::Write,
       "No such file or directory (os error 2)"},
      {"a folder with content stands at the target", "folder", WriteFailure::Replace,
       "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    // Every case has a non-empty "folder", so the Replace case meets a directory with content, and
    // "kept" shows that nothing in it was lost.
    fs::create_directory(tmp / "folder");
    vorlo::testing::write_file(tmp / "folder" / "kept", "kept");
    auto written = write_file_atomically(tmp / c.target, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, c.kind);
    EXPECT_EQ(written.error().text, c.text);
    // The temporary path lies in the target's own folder even when that folder does not exist, for
    // example tmp/missing for missing/file.
    EXPECT_EQ(written.error().temp.parent_path(), (tmp / c.target).parent_path());
    EXPECT_FALSE(fs::exists(written.error().temp));
    // The missing folder was not created and no temporary file remains.
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"folder"});
    EXPECT_EQ(read_file(tmp / "folder" / "kept"), "kept");
  }
}

TEST(AtomicFile, ALinkIsReplacedAndItsTargetLeftAlone) {
  TempDir tmp;
  vorlo::testing::write_file(tmp / "elsewhere", "theirs");
  // The link entry itself becomes a regular file, and the file it pointed at keeps its content.
  fs::create_symlink(tmp / "elsewhere", tmp / "file");
  ASSERT_TRUE(write_file_atomically(tmp / "file", "mine"));
  EXPECT_FALSE(fs::is_symlink(tmp / "file"));
  EXPECT_EQ(read_file(tmp / "file"), "mine");
  EXPECT_EQ(read_file(tmp / "elsewhere"), "theirs");
}

// Writers in several threads of one process share neither a temporary file nor a part of one:
// each write succeeds and the file always holds one whole content.
TEST(AtomicFile, ConcurrentWritersNeverMixTheirContent) {
  TempDir tmp;
  const auto file = tmp / "file";
  constexpr int kWriters = 6;
  constexpr int kRounds = 40;
  std::vector<std::string> contents;
  contents.reserve(kWriters);
  // Writer w writes 4096+w copies of the letter 'a'+w. Lengths and letters differ, so a mix of two
  // contents or a cut-off one matches none of them.
  for (int w = 0; w < kWriters; ++w) contents.push_back(std::string(4096 + w, char('a' + w)));
  // The file exists before any thread reads it, so each read finds a content.
  ASSERT_TRUE(write_file_atomically(file, contents[0]));

  // Each thread writes only its own slot, so no lock is needed; an empty string means success.
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  writers.reserve(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        // A failure ends only this thread's rounds; its text is checked after the joins.
        if (auto written = write_file_atomically(file, contents[w]); !written) {
          failures[w] = written.error().text;
          return;
        }
        const std::string seen = read_file(file);
        if (std::find(contents.begin(), contents.end(), seen) == contents.end()) {
          failures[w] = "a mixed content of " + std::to_string(seen.size()) + " bytes";
          return;
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace vorlo::base
