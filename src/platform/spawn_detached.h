#pragma once
// Starting a helper program without waiting for it.
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::platform {

// Starts `program` (looked up in PATH) with `args`, standard output and standard error on
// /dev/null, standard input inherited. Returns once it has started; the child is reaped in the
// background so that no zombie remains. The error is the system's error text.
Result<> spawn_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace vorlo::platform
