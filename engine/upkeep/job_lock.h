#pragma once
// One run of a job at a time per data folder (the engine's runner, `vorlo-core upkeep --now`):
// an exclusive lock on `upkeep.lock`, let go by the kernel however the process ends.
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace vorlo::upkeep {

inline constexpr const char* kJobLockName = "upkeep.lock";

class JobLock {
 public:
  // The lock; none when another run holds it; an error when the file cannot be opened.
  static Result<std::optional<JobLock>> try_take(const std::filesystem::path& data_dir);
  JobLock(JobLock&& other) noexcept;
  JobLock& operator=(JobLock&&) = delete;
  JobLock(const JobLock&) = delete;
  ~JobLock();

 private:
  explicit JobLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vorlo::upkeep
