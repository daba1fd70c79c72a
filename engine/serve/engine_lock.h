#pragma once
// One `serve` per data folder: an exclusive lock on `engine.lock` there, held for the engine's
// life (the kernel lets it go when the process ends, however it ends). `mcp` takes no lock.
#include <filesystem>

#include "base/result.h"

namespace vorlo::serve {

inline constexpr const char* kEngineLockName = "engine.lock";

class EngineLock {
 public:
  // The lock, or the text to log when another engine holds it or the file cannot be opened.
  static Result<EngineLock> take(const std::filesystem::path& data_dir);
  EngineLock(EngineLock&& other) noexcept;
  EngineLock& operator=(EngineLock&&) = delete;
  EngineLock(const EngineLock&) = delete;
  ~EngineLock();

 private:
  explicit EngineLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vorlo::serve
