#include "core/data_dir.h"

#include <system_error>

#include "base/private_files.h"

namespace vorlo::core {

Result<void> ensure_dir(const std::filesystem::path& dir) {
  if (const std::error_code ec = base::make_private_dir(dir)) {
    return fail("dossier « " + dir.string() + " » impossible à créer : " + ec.message() +
                " (os error " + std::to_string(ec.value()) + ")");
  }
  return {};
}

}  // namespace vorlo::core
