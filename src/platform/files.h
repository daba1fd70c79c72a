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
fw::Result<> create_folders(const std::filesystem::path& path);

// Writes a temporary file beside `path` and renames it into place (creating missing parents).
fw::Result<> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Creates `path` exclusively and writes `content`. `exists` is set when the name is taken.
fw::Result<> create_file_exclusive(const std::filesystem::path& path, std::string_view content,
                                   bool& exists);

fw::Result<> remove_file(const std::filesystem::path& path);

// The running program's own executable, as the system reports it.
fw::Result<std::filesystem::path> executable_path();

}  // namespace vorlo::platform
