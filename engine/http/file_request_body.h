#pragma once
// Where a request body that a route takes as a file is written while it arrives: a file with
// no name in the data folder (beside the store, with its room), gone with its last descriptor.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/result.h"

namespace vorlo::http {

// A new unnamed file open for reading and writing in dir (empty or gone: the temporary folder).
Result<int> open_body_file(const std::filesystem::path& dir);
// A second descriptor on the same file as a stream for the route (closed with its last owner).
std::shared_ptr<std::FILE> share_body_file(int fd);

}  // namespace vorlo::http
