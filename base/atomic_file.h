#pragma once
// Replacing a file's content in one step: a reader sees the old content or the new, never a part
// of it, and the new content is on disk when the call returns.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace vorlo::base {

// The permission bits a written file gets.
struct FileMode {
  // An existing file keeps its bits; a new one gets 0644 under the umask.
  static FileMode kept() { return {}; }
  // These bits exactly, whatever the file had and whatever the umask.
  static FileMode exactly(unsigned bits) { return {bits}; }
  // Readable and writable by its owner only.
  static FileMode private_to_owner() { return exactly(0600); }

  std::optional<unsigned> bits;
};

// Writes all of content to fd, retrying short and interrupted writes; false with errno set on
// failure.
bool write_all(int fd, std::string_view content);

// Where a write failed: making, filling or syncing the temporary file, or renaming it onto the
// target.
enum class WriteFailure { Write, Replace };

struct WriteError : Error<WriteFailure> {
  std::filesystem::path temp;  // the temporary file (removed again)
};

// Writes content to a new temporary file in file's folder, syncs it, renames it onto file and
// syncs the folder. The folder must exist. A symbolic link at file is replaced, not followed.
// The error's text is the system's (os_error_text).
Result<void, WriteError> write_file_atomically(const std::filesystem::path& file,
                                               std::string_view content,
                                               FileMode mode = FileMode::kept());

}  // namespace vorlo::base
