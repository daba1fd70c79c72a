/*
 * Takes the per-folder upkeep lock. The lock file is opened or created, and flock asks for an
 * exclusive hold without waiting. The returned object owns the descriptor, and closing it releases
 * the hold.
 */
#include "upkeep/job_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vorlo::upkeep {

Result<std::optional<JobLock>> JobLock::try_take(const std::filesystem::path& data_dir) {
  const auto file = data_dir / kJobLockName;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2)
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return fail("verrou de l'entretien «\u00a0" + file.string() +
                "\u00a0» : " + std::generic_category().message(errno));
  // Any flock failure, not only a lock held elsewhere, yields an empty result rather than an
  // error.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::optional<JobLock>();
  }
  return std::optional<JobLock>(JobLock(fd));
}

// The moved-from lock is left with -1, so its destructor closes nothing.
JobLock::JobLock(JobLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

JobLock::~JobLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorlo::upkeep
