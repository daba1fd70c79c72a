#pragma once
// Times of the jobs: instants as ISO 8601 UTC text (the store's form), days as YYYY-MM-DD, and
// the nightly hour in local time.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorlo::upkeep {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr int kNightlyHour = 3;  // local time

std::string iso_utc(TimePoint t);  // "2026-03-02T03:00:00Z"
std::optional<TimePoint> parse_iso_utc(std::string_view text);
// The instant of `day` (YYYY-MM-DD) at the time of day of `now`; none when it is no date.
std::optional<TimePoint> on_day(std::string_view day, TimePoint now);
// The latest kNightlyHour:00 local time at or before `now`.
TimePoint latest_nightly_hour(TimePoint now);

}  // namespace vorlo::upkeep
