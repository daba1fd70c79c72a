/*
 * Holds an exclusive non-blocking flock on engine.lock for as long as the EngineLock lives. take
 * opens or creates the file without following a symlink and closes the descriptor on any failure.
 * Moving hands the descriptor over and leaves -1, so only the last owner closes it.
 */
#include "serve/engine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_error.h"

namespace vorlo::serve {

Result<EngineLock> EngineLock::take(const std::filesystem::path& data_dir) {
  const auto file = data_dir / kEngineLockName;
  // Close-on-exec: a child the engine starts must not keep the folder locked after it.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return fail("verrou «\u00a0" + file.string() +
                "\u00a0» impossible à ouvrir : " + base::os_error_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return fail("un autre moteur sert déjà le dossier «\u00a0" + data_dir.string() +
                  "\u00a0» : arrêt");
    return fail("verrou «\u00a0" + file.string() +
                "\u00a0» impossible à prendre : " + base::os_error_text(error));
  }
  return EngineLock(fd);
}

EngineLock::EngineLock(EngineLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

EngineLock::~EngineLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorlo::serve
