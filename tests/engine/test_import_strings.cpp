// Long strings in an import body: memory holds the part of each that a memory may keep, what is
// dropped is still checked as the whole body would be, and a cut text counts as normalised.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "memory/import_reader.h"
#include "memory/text.h"

namespace vorlo::memory {
namespace {

using nlohmann::json;

// The body read by the import reader: whether it is an import, and the length of each item's
// content as the reader handed it over.
struct Read {
  bool accepted = false;
  std::vector<size_t> lengths;
};

Read read(const std::string& body) {
  Read out;
  auto head = read_import_head(std::string_view(body));
  if (!head) return out;
  auto each = for_each_import_item(std::string_view(body), *head, [&](const json& item) {
    out.lengths.push_back(item.value("content", "").size());
    return Result<void>{};
  });
  out.accepted = each.has_value();
  return out;
}

TEST(ImportStrings, WhatIsDroppedOfALongStringIsCheckedAsTheWholeBodyWouldBe) {
  const std::string lead(3 * kMaxContentChars, 'a');
  const struct {
    const char* name;
    std::string tail;  // after the long start of the content, before its closing quote
  } cases[] = {
      {"plain text", "fin"},
      {"escapes and accents", R"(\n\t\"\\\/\u00e9\ud83d\ude00 é 😀)"},
      {"an escaped quote that does not end it", R"(\" }, {"content": "x)"},
      {"an unknown escape", R"(\x)"},
      {"a short unicode escape", R"(\u12G4)"},
      {"a control character", "\x01"},
      {"a raw line feed", "\n"},
      {"a lone continuation byte", "\x80"},
      {"an overlong form", "\xC0\xAF"},
      {"a surrogate in UTF-8", "\xED\xA0\x80"},
      {"past the last code point", "\xF4\x90\x80\x80"},
      {"a sequence cut short", "\xE2\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = R"({"data":[{"content":")" + lead + c.tail + R"("},{"content":"b"}]})";
    const bool whole = json::accept(body);
    auto r = read(body);
    EXPECT_EQ(r.accepted, whole);
    if (!whole) continue;
    ASSERT_EQ(r.lengths.size(), 2u);
    EXPECT_LT(r.lengths[0], lead.size()) << "the string was held whole";
    EXPECT_GT(r.lengths[0], kMaxContentChars) << "less was kept than a memory keeps";
    EXPECT_EQ(r.lengths[1], 1u);
  }
}

TEST(ImportStrings, ACutTextCountsAsNormalised) {
  vorlo::testing::TempDir home;
  vorlo::testing::EngineProcess engine(home.path());
  engine.wait_long_for_replies();
  const std::string long_text(8 * 1024 * 1024, 'l');
  const std::string body =
      json{{"data", {{{"content", long_text}}, {{"content", "court"}}}}}.dump();
  auto a = engine.call("POST", "/api/memory/import", body);
  EXPECT_EQ(a.body, (json{{"imported", 2}, {"skipped", 0}, {"errors", 0}, {"normalized", 1}}));
  auto exported = engine.call("GET", "/api/memory/export").body;
  ASSERT_EQ(exported.value("count", 0), 2);
  size_t longest = 0;
  for (const auto& m : exported["memories"])
    longest = std::max(longest, m["content"].get<std::string>().size());
  EXPECT_EQ(longest, kMaxContentChars);
}

}  // namespace
}  // namespace vorlo::memory
