#pragma once
#include <string>

#include "base/result.h"

namespace vorlo::core {

// count random bytes from the system's generator, as lower-case hex; an error when the
// generator cannot give them.
fw::Result<std::string> random_hex(size_t count);
// A new memory id: 32 hex digits (URL-safe, no encoding needed).
fw::Result<std::string> new_id();
// The current UTC time as ISO 8601 with milliseconds, e.g. "2026-12-15T20:21:46.123Z".
std::string now_iso();

}  // namespace vorlo::core
