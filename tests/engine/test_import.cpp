// Imported items are made readable: dates in the engine's UTC form, known types, importance in
// range; values of the wrong kind stay errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/ids.h"
#include "memory/transfer.h"

namespace vorlo::memory {
namespace {

using nlohmann::json;

// Each case pairs an input text with what core::utc_iso should return: the engine's form, with
// exactly three fraction digits and an upper-case Z, or nullopt when the text is not a real
// instant.
TEST(ImportDates, IsoTextInTheEngineUtcForm) {
  struct Case {
    const char* text;
    std::optional<std::string> utc;
  };
  // Offsets are subtracted to reach UTC. For example, 01:20:30+0230 minus 2 h 30 gives 22:50:30 on
  // the day before, and 23:30-01 on 31 December rolls into the next year. A lone date means
  // midnight, a missing second means :00, a comma serves as the decimal mark, and digits past the
  // third are dropped. The refusals cover impossible days, hour 24, minute 60, an empty fraction,
  // offsets out of range or cut short, trailing text, unpadded fields, other orders, bare numbers,
  // and a shift to before year 0000.
  const Case cases[] = {
      {"2024-03-02T10:20:30.123Z", "2024-03-02T10:20:30.123Z"},
      {"2024-03-02", "2024-03-02T00:00:00.000Z"},
      {"2024-03-02T10:20", "2024-03-02T10:20:00.000Z"},
      {"2024-03-02 10:20:30", "2024-03-02T10:20:30.000Z"},
      {"2024-03-02t10:20:30z", "2024-03-02T10:20:30.000Z"},
      {"2024-03-02T10:20:30.5Z", "2024-03-02T10:20:30.500Z"},
      {"2024-03-02T10:20:30.123456789Z", "2024-03-02T10:20:30.123Z"},
      {"2024-03-02T10:20:30,25Z", "2024-03-02T10:20:30.250Z"},
      {"2024-03-02T10:20:30+02:00", "2024-03-02T08:20:30.000Z"},
      {"2024-03-02T01:20:30+0230", "2024-03-01T22:50:30.000Z"},
      {"2024-12-31T23:30:00-01", "2025-01-01T00:30:00.000Z"},
      {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z"},
      {"not a date", std::nullopt},
      {"", std::nullopt},
      {"2023-02-30", std::nullopt},
      {"2023-02-29T10:00:00Z", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-03-02T24:00:00Z", std::nullopt},
      {"2024-03-02T10:60Z", std::nullopt},
      {"2024-03-02T10:20:30.Z", std::nullopt},
      {"2024-03-02T10:20:30+25:00", std::nullopt},
      {"2024-03-02T10:20:30+02:", std::nullopt},
      {"2024-03-02T10:20:30Z trailing", std::nullopt},
      {"2024-3-2", std::nullopt},
      {"02/03/2024", std::nullopt},
      {"now", std::nullopt},
      {"1709374830", std::nullopt},
      {"0000-01-01T00:30:00+01:00", std::nullopt},
  };
  // Streaming c.text names the failing input, since every case runs in the same loop.
  for (const auto& c : cases) EXPECT_EQ(core::utc_iso(c.text), c.utc) << c.text;
  const std::string now = core::now_iso();
  // The engine's current time must be a fixed point of utc_iso, so dates it wrote itself survive
  // an export and re-import unchanged.
  EXPECT_EQ(core::utc_iso(now), now) << "the engine's own form reads back unchanged";
}

// normalized is true only when a value that was given had to change. Absent or empty values take
// the defaults (now, "note", 5) without counting. Types are lower-cased and unknown ones become
// "note". Importance is held to 1..10 (42→10, -3→1), and 7.6 rounds to 8. A whole 6.0 reads as 6
// and is not counted as a change.
TEST(ImportItems, ValuesAreMadeReadable) {
  // A fixed fallback time, so defaulted dates can be compared exactly.
  const std::string now = "2026-12-16T07:00:00.000Z";
  struct Case {
    const char* name;
    json item;
    const char* created_at;
    const char* type;
    int importance;
    bool normalized;
  };
  const Case cases[] = {
      {"already in the engine's forms",
       {{"content", "c"},
        {"type", "bug"},
        {"importance", 7},
        {"created_at", "2024-01-02T03:04:05.678Z"}},
       "2024-01-02T03:04:05.678Z",
       "bug",
       7,
       false},
      {"nothing given", {{"content", "c"}}, now.c_str(), "note", 5, false},
      {"empty type and date",
       {{"content", "c"}, {"type", ""}, {"created_at", ""}},
       now.c_str(),
       "note",
       5,
       false},
      {"a date with an offset",
       {{"content", "c"}, {"created_at", "2024-03-02T10:00:00+02:00"}},
       "2024-03-02T08:00:00.000Z",
       "note",
       5,
       true},
      {"a date alone",
       {{"content", "c"}, {"created_at", "2024-03-02"}},
       "2024-03-02T00:00:00.000Z",
       "note",
       5,
       true},
      {"not a date",
       {{"content", "c"}, {"created_at", "not a date"}},
       now.c_str(),
       "note",
       5,
       true},
      {"a day that does not exist",
       {{"content", "c"}, {"created_at", "2023-02-30"}},
       now.c_str(),
       "note",
       5,
       true},
      {"type in capitals", {{"content", "c"}, {"type", "TODO"}}, now.c_str(), "todo", 5, true},
      {"type in mixed case",
       {{"content", "c"}, {"type", "Technical_Decision"}},
       now.c_str(),
       "technical_decision",
       5,
       true},
      {"unknown type", {{"content", "c"}, {"type", "weirdtype"}}, now.c_str(), "note", 5, true},
      {"importance above", {{"content", "c"}, {"importance", 42}}, now.c_str(), "note", 10, true},
      {"importance below", {{"content", "c"}, {"importance", -3}}, now.c_str(), "note", 1, true},
      {"importance a fraction",
       {{"content", "c"}, {"importance", 7.6}},
       now.c_str(),
       "note",
       8,
       true},
      {"importance whole as a fraction",
       {{"content", "c"}, {"importance", 6.0}},
       now.c_str(),
       "note",
       6,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = memory_from_item(c.item, now);
    // ASSERT ends the whole test, not just this case, so cases after a failed read are not run.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->memory.created_at, c.created_at);
    EXPECT_EQ(read->memory.type, c.type);
    EXPECT_EQ(read->memory.importance, c.importance);
    EXPECT_EQ(read->normalized, c.normalized);
  }
}

TEST(ImportItems, NumericDatesAreReadAsSecondsOrMillisecondsSince1970) {
  const std::string now = "2026-12-16T07:00:00.000Z";
  const struct {
    json value;
    std::string created_at;
  } cases[] = {
      {1709374830, "2024-03-02T10:20:30.000Z"},    {1709374830123, "2024-03-02T10:20:30.123Z"},
      {1709374830.25, "2024-03-02T10:20:30.250Z"}, {0, "1970-01-01T00:00:00.000Z"},
      {-86400, "1969-12-31T00:00:00.000Z"},        {99999999999, "5138-11-16T09:46:39.000Z"},
      {100000000000, "1973-03-03T09:46:40.000Z"},  {1e300, now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    auto read = memory_from_item({{"content", "c"}, {"created_at", c.value}}, now);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->memory.created_at, c.created_at);
    // Every numeric date counts as normalised, 0 included, because the stored form is always text.
    EXPECT_TRUE(read->normalized);
  }
}

// Unlike numeric dates, these kinds are not coerced. This covers a boolean date, a numeric type or
// content, a text importance, tags that are not a list of texts, a fractional id, and an item that
// is not an object; each must yield an error.
TEST(ImportItems, ValuesOfTheWrongKindStayErrors) {
  const json items[] = {
      {{"content", "c"}, {"created_at", true}},
      {{"content", "c"}, {"type", 3}},
      {{"content", "c"}, {"importance", "high"}},
      {{"content", "c"}, {"tags", "a,b"}},
      {{"content", "c"}, {"tags", {"a", 3}}},
      {{"content", "c"}, {"id", 1.5}},
      {{"content", 12}},
      "not an object",
  };
  for (const auto& item : items) EXPECT_FALSE(memory_from_item(item, core::now_iso())) << item;
}

}  // namespace
}  // namespace vorlo::memory
