/*
 * Replaces a file's content so that a reader sees either the old text or the new one, never a
 * partial write. replace_file resolves a symbolic link, creates missing folders, saves the
 * existing content once to a backup beside it, and then hands each write to write_then_rename.
 * That helper writes a temporary file, flushes it, renames it over the target and flushes the
 * folder, removing the temporary file whenever a step fails.
 */
#include "clients/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/os_error.h"

namespace vorlo::clients {
namespace fs = std::filesystem;
namespace {

constexpr mode_t kNewFileMode = 0644;

std::string os_error(const std::string& what, int err) {
  return what + " : " + base::os_error_text(err);
}

// Writes text into a fresh temporary file in dir and renames it to target.
fw::Result<void> write_then_rename(const fs::path& target, const std::string& text, mode_t mode) {
  // The temporary file sits in the target's own folder so the rename stays within one file system,
  // and the process id keeps two engines apart, e.g. mcp.json.vorlo-tmp-4242.
  const fs::path tmp = target.string() + ".vorlo-tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fw::fail(os_error("écriture de " + tmp.string() + " impossible", errno));
  ::fchmod(fd, mode);  // the umask does not narrow a kept mode
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fw::fail(os_error("écriture de " + tmp.string() + " impossible", err));
    }
    // write may accept fewer bytes than asked, so the loop resumes after the n bytes written until
    // none are left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fw::fail(os_error("écriture de " + tmp.string() + " impossible", err));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fw::fail(os_error("remplacement de " + target.string() + " impossible", err));
  }
  // Flushing the folder makes the rename itself survive a crash; a folder that cannot be opened is
  // skipped without failing the write.
  if (int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

fw::Result<FileText> read_file(const fs::path& file) {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, gives an empty FileText with exists
  // false rather than an error.
  if (!fs::exists(file, ec)) return FileText{};
  std::ifstream in(file, std::ios::binary);
  if (!in) return fw::fail(os_error("lecture de " + file.string() + " impossible", errno));
  std::ostringstream text;
  text << in.rdbuf();
  return FileText{true, text.str()};
}

fw::Result<void> replace_file(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(file, ec)) {
    target = fs::canonical(file, ec);
    if (ec) return fw::fail("lien " + file.string() + " sans cible : " + ec.message());
  }
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return fw::fail("dossier " + target.parent_path().string() +
                    " impossible à créer : " + ec.message());

  mode_t mode = kNewFileMode;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // Only the permission and special bits are kept, e.g. st_mode 0100600 gives 0600; the backup
    // and the new file both take them.
    mode = st.st_mode & 07777;
    const fs::path backup = target.string() + kBackupSuffix;
    if (fs::exists(backup, ec)) return write_then_rename(target, text, mode);  // the user's first
    auto previous = read_file(target);
    if (!previous) return fw::fail(previous.error());
    if (auto saved = write_then_rename(backup, previous->text, mode); !saved) return saved;
  }
  return write_then_rename(target, text, mode);
}

}  // namespace vorlo::clients
