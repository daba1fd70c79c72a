#pragma once
// Environment changes undone at the end of a test.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlo::testing {

// Sets or unsets variables for the test's duration and restores what was there before. A test
// changes its environment only while no thread of its own that reads it is running.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  ScopedEnv& set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
    return *this;
  }
  ScopedEnv& unset(const std::string& name) { return set(name, std::nullopt); }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);  // NOLINT(concurrency-mt-unsafe): see above
    } else {
      ::unsetenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): see above
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vorlo::testing
