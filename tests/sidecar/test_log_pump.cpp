// The log pump copying a pipe into the engine log, run on the test thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "sidecar/log_pump.h"
#include "support/temp_dir.h"

namespace vorlo::sidecar {
namespace {

using testing::read_file;
using testing::TempDir;

// Feeds `output` through a pipe whose writing end is closed, then pumps it into `log`.
void pump(const std::string& output, const std::filesystem::path& log) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_LT(output.size(), 60000u);  // fits in the pipe
  ASSERT_EQ(::write(fds[1], output.data(), output.size()), static_cast<ssize_t>(output.size()));
  ::close(fds[1]);
  engine_log_pump_thread(fds[0], log);
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << "the pump closes its pipe";
}

TEST(LogPump, CopiesLinesWithOneLfEach) {
  const struct {
    const char* name;
    std::string output;
    std::string logged;
  } cases[] = {
      {"lf lines", "a\nb\n", "a\nb\n"},
      {"cr lf becomes lf", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr stays", "a\rb\n", "a\rb\n"},
      {"last line without lf", "a\nlast", "a\nlast\n"},
      {"empty line", "a\n\nb\n", "a\n\nb\n"},
      {"invalid line ends the copy", "a\n\xff\xfe\nb\n", "a\n"},
      {"long line past the buffer", std::string(20000, 'x') + "\n", std::string(20000, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    pump(c.output, dir / "logs/engine.log");
    EXPECT_EQ(read_file(dir / "logs/engine.log"), c.logged) << c.name;
  }
}

TEST(LogPump, AppendsToAnEarlierLog) {
  TempDir dir;
  std::filesystem::create_directories(dir / "logs");
  testing::write_file(dir / "logs/engine.log", "old\n");
  pump("new\n", dir / "logs/engine.log");
  EXPECT_EQ(read_file(dir / "logs/engine.log"), "old\nnew\n");
}

TEST(LogPump, EmptiesTheLogOnceItReachesTheLimit) {
  const struct {
    const char* name;
    std::uint64_t earlier;
    std::string expected_tail;
    std::uint64_t expected_size;
  } cases[] = {
      // One byte below: the first line is appended and takes the count to the limit, so the
      // second empties the file.
      {"one below", LOG_SIZE_LIMIT - 1, "second\n", 7},
      {"exactly at", LOG_SIZE_LIMIT, "first\nsecond\n", 13},
      {"left above by an earlier run", 3 * 1024 * 1024, "first\nsecond\n", 13},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto log = dir / "engine.log";
    testing::write_file(log, std::string(c.earlier, 'o'));
    pump("first\nsecond\n", log);
    EXPECT_EQ(std::filesystem::file_size(log), c.expected_size) << c.name;
    EXPECT_TRUE(read_file(log).ends_with(c.expected_tail)) << c.name;
  }
}

TEST(LogPump, LogFolderThatCannotBeCreatedEndsThePump) {
  TempDir dir;
  testing::write_file(dir / "logs", "a file where the folder should be");
  pump("lost\n", dir / "logs/engine.log");
  EXPECT_EQ(read_file(dir / "logs"), "a file where the folder should be");
}

}  // namespace
}  // namespace vorlo::sidecar
