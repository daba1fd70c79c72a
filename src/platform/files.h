#pragma once
// Small file operations for the shell's commands; errors are the system's error texts.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorlo::platform {

// Attributes readable, links followed (a broken link or an unreadable entry does not exist).
bool entry_exists(const std::filesystem::path& path);
bool is_directory(const std::filesystem::path& path);
bool is_regular_file(const std::filesystem::path& path);

// The folder and its missing parents; an existing folder is fine.
Result<> create_folders(const std::filesystem::path& path);

// Replaces `path` in one step (base/atomic_file.h), creating missing parents; an existing file
// keeps its mode.
Result<> write_file_atomically(const std::filesystem::path& path, std::string_view content);

enum class CreateFailure {
  Taken,   // the name is in use
  Failed,  // anything else
};

// Creates `path` exclusively and writes `content`.
Result<void, Error<CreateFailure>> create_file_exclusive(const std::filesystem::path& path,
                                                         std::string_view content);

Result<> remove_file(const std::filesystem::path& path);

// The running program's own executable, as the system reports it.
Result<std::filesystem::path> executable_path();

}  // namespace vorlo::platform
