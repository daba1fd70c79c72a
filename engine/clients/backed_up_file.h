#pragma once
// Replaces an assistant's configuration file in one step, keeping a copy of the user's own file
// beside it first.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorlo::clients {

inline constexpr const char* kBackupSuffix = ".vorlo-backup";

// The whole file; exists is false when there is no file.
struct FileText {
  bool exists = false;
  std::string text;
};
Result<FileText> read_file(const std::filesystem::path& file);

// Writes text to file atomically. When the file exists, its previous content goes to
// file + kBackupSuffix (also written atomically, with the file's mode) unless that backup already
// exists: the first backup holds the user's own file and is never overwritten. Permission bits
// are kept. A symbolic link is followed, so the link stays in place. Missing parent folders are
// created.
Result<void> replace_file(const std::filesystem::path& file, const std::string& text);

}  // namespace vorlo::clients
