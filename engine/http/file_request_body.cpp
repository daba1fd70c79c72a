#include "http/file_request_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/os_error.h"

namespace vorlo::http {

Result<int> open_body_file() {
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec);
  const std::string folder = ec ? "/tmp" : dir.string();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.vorlo-body-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail("fichier de requête impossible à créer : " + base::os_error_text(errno));
  ::unlink(name.c_str());
  return fd;
}

std::shared_ptr<std::FILE> share_body_file(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
  if (!file) {
    if (copy >= 0) ::close(copy);
    return nullptr;
  }
  return {file, [](std::FILE* f) { std::fclose(f); }};
}

}  // namespace vorlo::http
