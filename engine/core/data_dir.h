#pragma once
#include <filesystem>

#include "base/result.h"

namespace vorlo::core {

// Creates the data folder (base/data_dir.h says where it is) when missing.
Result<void> ensure_dir(const std::filesystem::path& dir);

}  // namespace vorlo::core
