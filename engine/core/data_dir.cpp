#include "core/data_dir.h"

#include <cstdlib>
#include <system_error>

#include "base/private_files.h"

namespace vorlo::core {

std::filesystem::path data_dir() {
  if (const char* home = std::getenv("VORLO_HOME"); home && *home) return home;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".vorlo";
  }
  return std::filesystem::temp_directory_path() / ".vorlo";
}

fw::Result<void> ensure_dir(const std::filesystem::path& dir) {
  if (const std::error_code ec = base::make_private_dir(dir)) {
    return fw::fail("dossier « " + dir.string() + " » impossible à créer : " + ec.message() +
                    " (os error " + std::to_string(ec.value()) + ")");
  }
  return {};
}

}  // namespace vorlo::core
