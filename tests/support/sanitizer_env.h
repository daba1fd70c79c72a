#pragma once
// The sanitizers' settings of this process, for a child started with an environment of its own:
// in a sanitized build (make sanitize) the child then writes its reports where the run collects
// them, with its suppressions and symbolizer. Empty in an ordinary build.
#include <cstdlib>
#include <string>
#include <vector>

namespace vorlo::testing {

inline std::vector<std::string> sanitizer_environment() {
  std::vector<std::string> env;
  for (const char* name :
       {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

}  // namespace vorlo::testing
