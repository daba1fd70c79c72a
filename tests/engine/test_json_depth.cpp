// JSON the engine reads nests at most 64 levels: deeper input is refused before any value is
// built, over HTTP as in the shared reader.
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "engine_fixture.h"

namespace vorlo::testing {
namespace {

// depth opening brackets, the inside text, then depth closing ones. nested_arrays(64) is exactly
// 64 levels.
std::string nested_arrays(std::size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// nested_objects(2) gives {"a":{"a":1}}, so depth is the count of object levels.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(JsonDepth, ReaderRefusesPastSixtyFourLevels) {
  using core::JsonFault;
  struct Case {
    const char* name;
    std::string text;
    std::optional<JsonFault> fault;  // none: read
  };
  // 64 levels read and 65 fail, for arrays and objects alike. Brackets inside a text do not count,
  // nor does an escaped quote end that text. Ten million levels must still come back as TooDeep.
  const Case cases[] = {
      {"64 arrays", nested_arrays(64), std::nullopt},
      {"65 arrays", nested_arrays(65), JsonFault::TooDeep},
      {"64 objects", nested_objects(64), std::nullopt},
      {"65 objects", nested_objects(65), JsonFault::TooDeep},
      {"brackets inside texts do not count", "[\"" + std::string(100, '[') + "\\\"{\"]",
       std::nullopt},
      {"ten million arrays", nested_arrays(10'000'000), JsonFault::TooDeep},
      {"not JSON", "{oops", JsonFault::NotJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = core::read_json(c.text);
    if (c.fault) {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), *c.fault);
    } else {
      EXPECT_TRUE(value);
    }
  }
}

class DeepBodies : public SuiteEngine<DeepBodies> {};

// The request body's own object is one level, so a value nested 64 levels inside it makes 65 and
// is refused. The tag cases check that a wrong shape gets its own exact detail text.
TEST_F(DeepBodies, DeepBodiesAndTagsThatAreNotTextsAreRefused) {
  const std::string too_deep =
      "Le corps de la requête imbrique plus de 64 niveaux de listes ou d'objets.";
  const std::string tags = "Les étiquettes doivent être une liste de textes.";
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    std::string detail;
  };
  const Case cases[] = {
      {"ten million arrays in the tags", "/api/memory/smart-store",
       R"({"content": "x", "extra_tags": )" + nested_arrays(10'000'000) + "}", too_deep},
      {"65 levels in a search", "/api/memory/search",
       R"({"query": "x", "project": )" + nested_arrays(64) + "}", too_deep},
      {"65 levels in a setting", "/api/settings/retrieval",
       R"({"level": )" + nested_objects(64) + "}", too_deep},
      {"tags as a text", "/api/memory/smart-store", R"({"content": "x", "extra_tags": "a"})", tags},
      {"tags holding a number", "/api/memory/smart-store",
       R"({"content": "x", "extra_tags": ["a", 1]})", tags},
      {"tags holding lists", "/api/memory/smart-store",
       R"({"content": "x", "extra_tags": [["a"]]})", tags},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = engine_->call("POST", c.path, c.body);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body["detail"], c.detail);
  }
  // No case may have stored anything, even the ones refused only for their tags.
  EXPECT_EQ(engine_->call("GET", "/api/memory/list").body["memories"].size(), 0u);
}

}  // namespace
}  // namespace vorlo::testing
