/*
 * Narrows the data folder and its store to the owner: a new folder gets owner-only bits, and an
 * existing one keeps its bits but has its vorlo.db narrowed.
 */
#include "base/private_files.h"

namespace vorlo::base {
namespace fs = std::filesystem;

namespace {
constexpr fs::perms kShared = fs::perms::group_all | fs::perms::others_all;
}

std::error_code make_private_dir(const fs::path& dir) {
  std::error_code ec;
  if (fs::exists(dir, ec)) {
    if (fs::exists(dir / "vorlo.db", ec)) make_private_file(dir);
    return fs::is_directory(dir, ec) ? std::error_code{}
                                     : std::make_error_code(std::errc::not_a_directory);
  }
  if (fs::create_directories(dir, ec); ec) return ec;
  // Setting the bits after creation makes them exactly 0700, whatever the umask.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return ec;
}

void make_private_file(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // A file that cannot be inspected, or that already has no group or other bits, is left as it is.
  if (ec || (status.permissions() & kShared) == fs::perms::none) return;
  fs::permissions(file, kShared, fs::perm_options::remove, ec);
}

}  // namespace vorlo::base
