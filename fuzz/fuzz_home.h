#pragma once
// The folders a fuzz target works in: a data folder with its store and a home folder for the
// assistants' configuration files, below the system's temporary folder (TMPDIR), removed when the
// target ends normally. reset() brings both back to empty before each input, so that an input's
// outcome does not hang on the ones before it.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "serve/schema_modules.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace vorlo::fuzz {

class FuzzHome {
 public:
  FuzzHome() {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(data_dir());
    // Before the target starts any thread.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("VORLO_HOME", data_dir().c_str(), 1);
    ::unsetenv("VORLO_CLOUD_URL");  // no cloud service: nothing leaves the machine
    ::unsetenv("VORLO_CLOUD_MCP_URL");
    ::unsetenv("VORLO_ALLOWED_ORIGINS");
    // NOLINTEND(concurrency-mt-unsafe)
    auto opened = store::Store::open(data_dir(), vorlo::serve::schema_modules());
    if (!opened) abort_with("store: " + opened.error());
    store_ = *opened;
  }
  FuzzHome(const FuzzHome&) = delete;
  FuzzHome& operator=(const FuzzHome&) = delete;

  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data_dir() const { return root_ / "data"; }
  const std::shared_ptr<store::Store>& store() const { return store_; }

  void reset() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home(), ec))
      std::filesystem::remove_all(entry.path(), ec);
    auto db = store_->acquire();
    if (!db) abort_with("store: " + db.error());
    auto cleared = (*db)->exec(
        "DELETE FROM memories; DELETE FROM activity; DELETE FROM plans; DELETE FROM settings;"
        "DELETE FROM account_session;");
    if (!cleared) abort_with("store: " + cleared.error());
  }

  // Writes content as the data folder's file `name` and reads that file with read_file (a
  // reader taking the data folder): it must give what parse gave for the content.
  template <class T, class ReadFile>
  void expect_file_reads_as(const char* name, std::string_view content,
                            const std::optional<T>& parsed, ReadFile read_file) const {
    if (!base::write_file_atomically(data_dir() / name, content))
      abort_with(std::string(name) + " file not written");
    const auto read = read_file(data_dir());
    if (read.has_value() != parsed.has_value() || (read && *read != *parsed))
      abort_with(std::string("the ") + name + " file reads otherwise than its content");
  }

  [[noreturn]] static void abort_with(const std::string& why) {
    std::fprintf(stderr, "fuzz target: %s\n", why.c_str());
    std::abort();
  }

 private:
  testing::TempDir root_;
  std::shared_ptr<store::Store> store_;  // closed before root_ is removed
};

}  // namespace vorlo::fuzz
