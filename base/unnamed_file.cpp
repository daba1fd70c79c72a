/*
 * Opens a scratch file in a folder with O_TMPFILE, and where that fails makes a named file with
 * mkostemp and unlinks it at once.
 */
#include "base/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/os_error.h"

namespace vorlo::base {

Result<int> create_unnamed_file(const std::filesystem::path& dir, std::string_view what) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (dir / ".vorlo-scratch-XXXXXX").string();
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  // The error shown is the fallback's errno, not the one from O_TMPFILE.
  if (fd < 0) return fail(std::string(what) + " impossible à créer : " + os_error_text(errno));
  ::unlink(name.c_str());
  return fd;
}

}  // namespace vorlo::base
