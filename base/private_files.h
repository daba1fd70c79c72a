#pragma once
// The data folder holds the memories and the token: only its owner may read it.
#include <filesystem>
#include <system_error>

namespace vorlo::base {

// Creates `dir` (and any missing parent) with mode 0700. A folder that already holds a store
// (`vorlo.db`) loses its group and other access bits; any other existing folder is left as it is.
std::error_code make_private_dir(const std::filesystem::path& dir);

// Takes group and other access away from `file` when it exists; errors are ignored, so a store
// that cannot be changed (read-only folder, another owner) still opens.
void make_private_file(const std::filesystem::path& file);

}  // namespace vorlo::base
