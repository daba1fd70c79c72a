#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "base/os_error.h"

namespace vorlo::base {
namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr int kNameAttempts = 100;

// Creates a temporary file that no other writer uses: the process id and a counter in its name,
// created exclusively (a name left by an earlier run is skipped).
int create_temp(const std::filesystem::path& file, mode_t mode, std::filesystem::path& temp) {
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temp = file;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

// Makes a rename in the folder durable. Some file systems cannot sync a folder; the content is
// in place either way, so a failure here is not reported.
void sync_folder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<void, WriteError> write_file_atomically(const std::filesystem::path& file,
                                               std::string_view content, FileMode mode) {
  std::optional<mode_t> bits;
  if (mode.bits) {
    bits = static_cast<mode_t>(*mode.bits);
  } else if (struct stat st{}; ::stat(file.c_str(), &st) == 0) {
    bits = st.st_mode & 07777;
  }

  // A mode chosen here is set on the file before any content is in it; until then only the
  // owner can open it.
  std::filesystem::path temp;
  const int fd = create_temp(file, bits ? 0600 : kNewFileMode, temp);
  const auto failed = [&](WriteFailure kind, int error) {
    ::unlink(temp.c_str());
    return std::unexpected(WriteError{{kind, os_error_text(error)}, temp});
  };
  if (fd < 0) return std::unexpected(WriteError{{WriteFailure::Write, os_error_text(errno)}, temp});

  int error = 0;
  if (bits && ::fchmod(fd, *bits) != 0) error = errno;  // the umask does not narrow it
  if (error == 0 && !write_all(fd, content)) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return failed(WriteFailure::Write, error);

  if (::rename(temp.c_str(), file.c_str()) != 0) return failed(WriteFailure::Replace, errno);
  sync_folder(file);
  return {};
}

}  // namespace vorlo::base
