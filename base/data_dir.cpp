/*
 * Resolves the data folder and home folder from environment variables, where an empty value counts
 * as unset, and falls back to the system's temporary folder.
 */
#include "base/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace vorlo::base {
namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path home_dir() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    if (const char* value = variable(name)) return value;
  }
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  // When the temporary folder cannot be determined, /tmp is returned rather than an error.
  return ec ? std::filesystem::path("/tmp") : temp;
}

std::filesystem::path data_dir() {
  if (const char* home = variable("VORLO_HOME")) return home;
  return home_dir() / ".vorlo";
}

}  // namespace vorlo::base
