#pragma once
// The data folder made ready and the single-instance lock on its app.lock.
#include <filesystem>

#include "base/result.h"
#include "platform/file_lock.h"

namespace vorlo::shell {

// Creates the data folder with its parents, opens app.lock in it and takes the lock. The error
// is the line to write to standard error before ending with status 0.
Result<platform::FileLock> take_instance_lock(const std::filesystem::path& data_dir);

}  // namespace vorlo::shell
