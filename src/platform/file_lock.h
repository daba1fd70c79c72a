#pragma once
// An exclusive, fail-immediately lock on a file, held for as long as the object lives.
#include <filesystem>

#include "base/result.h"

namespace vorlo::platform {

class FileLock {
 public:
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

  // Opens (creating it, never truncating) the file read-write and close-on-exec; the error is
  // the system's error text.
  static Result<FileLock> open(const std::filesystem::path& path);

  // Takes the exclusive lock without waiting; the error (the system's text) when it is held
  // elsewhere or refused.
  Result<> try_lock();

  // Whether `path` names the file this object holds open (false once it was removed, moved or
  // replaced).
  bool is_file_at(const std::filesystem::path& path) const;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vorlo::platform
