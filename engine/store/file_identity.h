#pragma once
// Which file a path names (its device and inode), to tell when the file a connection opened is
// no longer the one at its path: removed with its folder, moved away or replaced.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace vorlo::store {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// True while `file` still names the file once seen as `opened` (or when that was never known).
inline bool still_at_path(const std::filesystem::path& file,
                          const std::optional<FileIdentity>& opened) {
  return !opened || identity_of(file) == opened;
}

}  // namespace vorlo::store
