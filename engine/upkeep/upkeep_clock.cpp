/*
 * Converts between time points and text, and finds the nightly hour. UTC text goes out through
 * gmtime_r and strftime and comes back through strptime and timegm. The nightly hour is found in
 * local time with mktime.
 */
#include "upkeep/upkeep_clock.h"

#include <cstdio>
#include <ctime>

namespace vorlo::upkeep {

std::string iso_utc(TimePoint t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<TimePoint> parse_iso_utc(std::string_view text) {
  std::tm tm{};
  const std::string s(text);
  // Anything after the seconds, such as the trailing Z, is ignored; the fields are read as UTC by
  // timegm.
  const char* end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (!end) return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::optional<TimePoint> on_day(std::string_view day, TimePoint now) {
  if (day.size() != 10) return std::nullopt;
  std::tm tm{};
  const std::string s(day);
  const char* end = strptime(s.c_str(), "%Y-%m-%d", &tm);
  if (!end || *end != '\0') return std::nullopt;
  const int year = tm.tm_year, month = tm.tm_mon, mday = tm.tm_mday;
  std::time_t start = timegm(&tm);
  // A date that does not exist (2026-02-30) is moved by timegm: refused.
  std::tm back{};
  gmtime_r(&start, &back);
  if (back.tm_year != year || back.tm_mon != month || back.tm_mday != mday) return std::nullopt;
  // The time of day is taken in UTC. Adding a day before the second modulo keeps it non-negative
  // for instants before the epoch.
  const auto since_midnight =
      (now.time_since_epoch() % std::chrono::days(1) + std::chrono::days(1)) % std::chrono::days(1);
  return std::chrono::system_clock::from_time_t(start) +
         std::chrono::duration_cast<TimePoint::duration>(since_midnight);
}

TimePoint latest_nightly_hour(TimePoint now) {
  const std::time_t s = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&s, &tm);
  tm.tm_hour = kNightlyHour;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // tm_isdst -1 lets mktime work out daylight saving for that date itself.
  tm.tm_isdst = -1;
  std::time_t at = std::mktime(&tm);
  // If 03:00 today is still ahead, the previous day's 03:00 is used instead. mktime normalises day
  // 0 to the prior month's last day, so at 01:00 on March 1 this gives 03:00 on the last day of
  // February.
  if (at > s) {
    localtime_r(&s, &tm);
    tm.tm_mday -= 1;
    tm.tm_hour = kNightlyHour;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    at = std::mktime(&tm);
  }
  return std::chrono::system_clock::from_time_t(at);
}

}  // namespace vorlo::upkeep
