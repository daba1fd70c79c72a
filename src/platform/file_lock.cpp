/*
 * Keeps one descriptor from open until destruction. try_lock takes a non-blocking exclusive flock
 * on it, and the destructor's close is what releases that lock.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"

namespace vorlo::platform {

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<FileLock> FileLock::open(const std::filesystem::path& path) {
  // Without O_TRUNC the file's existing content survives; O_CLOEXEC keeps spawned programs from
  // inheriting the descriptor and with it the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(base::os_error_text(errno));
  return FileLock(fd);
}

Result<> FileLock::try_lock() {
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return fail(base::os_error_text(errno));
  return {};
}

bool FileLock::is_file_at(const std::filesystem::path& path) const {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  // The same device and inode means the same file; stat follows links, so a link to the held file
  // also matches.
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace vorlo::platform
