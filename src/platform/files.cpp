/*
 * Thin wrappers over POSIX and std::filesystem calls, each returning a failure as the system's
 * error text; the three type checks share one stat helper that follows links.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/atomic_file.h"
#include "base/os_error.h"

namespace vorlo::platform {
namespace {

// Follows symbolic links, so a dangling link or an entry stat cannot read yields false and leaves
// `mode` untouched.
bool stat_mode(const std::filesystem::path& path, mode_t& mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mode = st.st_mode;
  return true;
}

// Writes and closes `fd`; the first error wins.
Result<> write_and_close(int fd, std::string_view content) {
  // The write error is captured before close, which may overwrite errno, and the descriptor is
  // closed even after a failed write.
  int error = base::write_all(fd, content) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(base::os_error_text(error));
  return {};
}

}  // namespace

bool entry_exists(const std::filesystem::path& path) {
  mode_t mode;
  return stat_mode(path, mode);
}

bool is_directory(const std::filesystem::path& path) {
  mode_t mode;
  return stat_mode(path, mode) && S_ISDIR(mode);
}

bool is_regular_file(const std::filesystem::path& path) {
  mode_t mode;
  return stat_mode(path, mode) && S_ISREG(mode);
}

Result<> create_folders(const std::filesystem::path& path) {
  // An empty path counts as success, so a bare file name, whose parent_path is empty, needs no
  // folder.
  if (path.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(base::os_error_text(ec));
  return {};
}

Result<> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  TRY(create_folders(path.parent_path()));
  if (auto written = base::write_file_atomically(path, content); !written)
    return fail(std::move(written.error().text));
  return {};
}

Result<void, Error<CreateFailure>> create_file_exclusive(const std::filesystem::path& path,
                                                         std::string_view content) {
  // O_EXCL makes creation fail when any entry, even a dangling link, already has the name.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    // Only EEXIST maps to Taken; a missing parent folder (ENOENT), for example, is Failed.
    return fail(error == EEXIST ? CreateFailure::Taken : CreateFailure::Failed,
                base::os_error_text(error));
  }
  if (auto written = write_and_close(fd, content); !written)
    return fail(CreateFailure::Failed, std::move(written.error()));
  return {};
}

Result<> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return fail(base::os_error_text(errno));
  return {};
}

Result<std::filesystem::path> executable_path() {
  std::error_code ec;
  // /proc/self/exe is a link the kernel keeps to this process's executable; its target is the path
  // returned.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(base::os_error_text(ec));
  return path;
}

}  // namespace vorlo::platform
