/*
 * Makes random hex ids from the kernel's generator, and writes times in one UTC form,
 * YYYY-MM-DDTHH:MM:SS.mmmZ. now_iso, utc_iso_from_epoch and utc_iso all go through iso and accept
 * only four-digit years. Because of that, their results sort as text in time order.
 */
#include "core/ids.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vorlo::core {

Result<std::string> random_hex(size_t count) {
  std::vector<unsigned char> bytes(count);
  // The kernel's generator: it blocks only until it is seeded, once after boot.
  for (size_t got = 0; got < count;) {
    // getrandom may return fewer bytes than asked for, so the loop asks again for the rest. It
    // retries after a signal and gives up on any other error or on zero bytes.
    const ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("générateur aléatoire indisponible");
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (unsigned char b : bytes) {
    // The high nibble comes first: byte 0xA7 gives "a7".
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

Result<std::string> new_id() { return random_hex(16); }

namespace {

using std::chrono::milliseconds;
using std::chrono::sys_time;

std::string iso(sys_time<milliseconds> t) {
  using namespace std::chrono;
  // floor is used instead of truncation, so a time before 1970 still gets its own day and a
  // non-negative time of day.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> tod{t - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()),
                static_cast<int>(tod.subseconds().count()));
  return buf;
}

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> digits(std::string_view s, std::size_t& at, std::size_t count) {
  if (at + count > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = s[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  at += count;
  return v;
}

bool take(std::string_view s, std::size_t& at, char c) {
  if (at < s.size() && s[at] == c) return ++at, true;
  return false;
}

}  // namespace

std::string now_iso() {
  using namespace std::chrono;
  return iso(floor<milliseconds>(system_clock::now()));
}

std::optional<std::string> utc_iso_from_epoch(double value) {
  constexpr double kMillisecondsFrom = 1e11;
  constexpr double kFirst = -62135596800000.0;  // 0001-01-01T00:00:00.000Z, in milliseconds
  constexpr double kLast = 253402300799999.0;   // 9999-12-31T23:59:59.999Z
  // Example: 1.7e9 is under 1e11, so it is read as seconds and becomes 1.7e12 ms; a value of
  // 1.7e12 is already taken as milliseconds.
  const double ms = std::abs(value) >= kMillisecondsFrom ? value : value * 1000;
  if (!std::isfinite(ms) || ms < kFirst || ms > kLast) return std::nullopt;
  // A fraction of a millisecond is rounded to the nearest whole one, with halves rounded away from
  // zero.
  return iso(sys_time<milliseconds>(milliseconds(std::llround(ms))));
}

std::optional<std::string> utc_iso(std::string_view s) {
  using namespace std::chrono;
  std::size_t at = 0;
  auto y = digits(s, at, 4);
  if (!y || !take(s, at, '-')) return std::nullopt;
  auto mo = digits(s, at, 2);
  if (!mo || !take(s, at, '-')) return std::nullopt;
  auto d = digits(s, at, 2);
  if (!d) return std::nullopt;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)},
                           day{static_cast<unsigned>(*d)}};
  if (!ymd.ok()) return std::nullopt;
  int h = 0, mi = 0, sec = 0, ms = 0, offset = 0;
  // A date alone stands for midnight UTC.
  if (at < s.size()) {
    if (s[at] != 'T' && s[at] != 't' && s[at] != ' ') return std::nullopt;
    ++at;
    auto hh = digits(s, at, 2);
    if (!hh || !take(s, at, ':')) return std::nullopt;
    auto mm = digits(s, at, 2);
    if (!mm) return std::nullopt;
    h = *hh, mi = *mm;
    if (take(s, at, ':')) {
      auto ss = digits(s, at, 2);
      if (!ss) return std::nullopt;
      sec = *ss;
      if (take(s, at, '.') || take(s, at, ',')) {
        std::size_t first = at;
        // Fraction digits weigh 100, 10, 1 and then 0, so ".5" gives 500 ms and ".1239" gives 123
        // ms, with the remaining digits dropped.
        for (int scale = 100; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
          ms += (s[at] - '0') * scale;
        if (at == first) return std::nullopt;
      }
    }
    // The range is checked here so that a time without seconds is tested too; a leap second of 60
    // is refused.
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    const bool utc = take(s, at, 'Z') || take(s, at, 'z');
    if (!utc && at < s.size() && (s[at] == '+' || s[at] == '-')) {
      const int sign = s[at++] == '-' ? -1 : 1;
      auto oh = digits(s, at, 2);
      if (!oh) return std::nullopt;
      const bool colon = take(s, at, ':');
      // Offset minutes are required after a colon and read when more text follows; otherwise they
      // are 0. So "+02" is 120 minutes and "+0230" is 150.
      auto om = colon || at < s.size() ? digits(s, at, 2) : std::optional<int>(0);
      if (!om || *oh > 23 || *om > 59) return std::nullopt;
      offset = sign * (*oh * 60 + *om);
    }
    if (at != s.size()) return std::nullopt;
  }
  // The offset is subtracted, so 10:20+02:00 becomes 08:20Z. chrono carries a negative minute
  // count across hours and days.
  const auto t = sys_days{ymd} + hours{h} + minutes{mi - offset} + seconds{sec} + milliseconds{ms};
  const auto utc_year = year_month_day{floor<days>(t)}.year();
  // The shift can leave the four-digit range: "9999-12-31T23:30-01:00" is 10000-01-01T00:30Z and
  // is refused.
  if (utc_year < year{0} || utc_year > year{9999}) return std::nullopt;
  return iso(t);
}

}  // namespace vorlo::core
