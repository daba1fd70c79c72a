#pragma once
// Reading a small file whole, with the reason when it cannot be read.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorlo::base {

enum class ReadFailure {
  Missing,     // no such file (or a folder on its path is not one)
  Unreadable,  // it exists but cannot be read (a folder, no access, a read error)
  Invalid,     // read, but not what the file has to hold (readers that check the content)
};

// The file's bytes. The error's text is the system's (os_error_text).
Result<std::string, Error<ReadFailure>> read_file_text(const std::filesystem::path& file);

}  // namespace vorlo::base
