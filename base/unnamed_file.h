#pragma once
// Scratch files for data that may not fit in memory (a request body, an export being sent).
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vorlo::base {

// A read-write file with no name in dir, gone with its last descriptor even after a crash; where
// the file system cannot make one, a named file removed at once. The error reads
// "<what> impossible à créer : <system error>".
Result<int> create_unnamed_file(const std::filesystem::path& dir, std::string_view what);

}  // namespace vorlo::base
