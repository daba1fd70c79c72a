#pragma once
#include <filesystem>

#include "base/result.h"

namespace vorlo::core {

// VORLO_HOME when set, else ~/.vorlo (HOME), else the temporary folder's .vorlo.
std::filesystem::path data_dir();
// Creates the folder when missing.
fw::Result<void> ensure_dir(const std::filesystem::path& dir);

}  // namespace vorlo::core
