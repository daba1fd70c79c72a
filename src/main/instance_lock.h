#pragma once
// The data folder made ready and the single-instance lock on its app.lock.
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "platform/file_lock.h"

namespace vorlo::shell {

// Creates the data folder with its parents, opens app.lock in it and takes the lock. The error
// is the line to write to standard error before ending with status 0.
Result<platform::FileLock> take_instance_lock(const std::filesystem::path& data_dir);

// The managed state holding the instance lock that the entry took, for the life of the process.
struct InstanceLock {
  std::mutex mutex;
  std::optional<platform::FileLock> lock;
};

// Makes sure the lock held is the one on data_dir's app.lock: when that file is no longer the one
// held (the folder was removed, or replaced), takes the lock again there, as take_instance_lock
// does, and keeps it in place of the old one. The error is take_instance_lock's: the folder then
// belongs to another instance, or cannot be used.
Result<> hold_instance_lock(InstanceLock& held, const std::filesystem::path& data_dir);

}  // namespace vorlo::shell
