#include "http/file_request_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/unnamed_file.h"

namespace vorlo::http {

Result<int> open_body_file(const std::filesystem::path& dir) {
  std::error_code ec;
  // A folder removed under the engine: the body still reaches its route, which says why it
  // cannot be served.
  if (!dir.empty() && std::filesystem::is_directory(dir, ec))
    return base::create_unnamed_file(dir, "fichier de requête");
  const auto temp = std::filesystem::temp_directory_path(ec);
  return base::create_unnamed_file(ec ? std::filesystem::path("/tmp") : temp, "fichier de requête");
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
