#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorlo::core {

// count random bytes from the system's generator, as lower-case hex; an error when the
// generator cannot give them.
Result<std::string> random_hex(size_t count);
// A new memory id: 32 hex digits (URL-safe, no encoding needed).
Result<std::string> new_id();
// The current UTC time as ISO 8601 with milliseconds, e.g. "2026-12-15T20:21:46.123Z".
std::string now_iso();
// An ISO 8601 date or date-time ("2024-03-02", "2024-03-02T10:20", "2024-03-02 10:20:30.5+02:00")
// in the form now_iso() writes, in UTC; nothing when the text is not one or names no real day or
// time ("2023-02-30", "25:00"). A time without an offset is read as UTC.
std::optional<std::string> utc_iso(std::string_view text);
// A time given as a number since 1970 in the form now_iso() writes: seconds, or milliseconds
// from 1e11 on (as seconds that would be past the year 5000). Nothing outside the years 1 to 9999.
std::optional<std::string> utc_iso_from_epoch(double value);

}  // namespace vorlo::core
