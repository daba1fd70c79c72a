/*
 * Creates the data folder through base::make_private_dir, and turns a failure into an error naming
 * the folder and the system's reason.
 */
#include "core/data_dir.h"

#include <system_error>

#include "base/os_error.h"
#include "base/private_files.h"

namespace vorlo::core {

Result<void> ensure_dir(const std::filesystem::path& dir) {
  if (const std::error_code ec = base::make_private_dir(dir)) {
    return fail("dossier «\u00a0" + dir.string() +
                "\u00a0» impossible à créer : " + base::os_error_text(ec));
  }
  return {};
}

}  // namespace vorlo::core
