// Import bodies read item by item: what is not an import is refused whole with the usual texts,
// and a body past the general request limit imports.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// Members are built in declaration order, so home_ exists before the engine starts on its path and
// outlives it.
class ImportBodies : public ::testing::Test {
 protected:
  TempDir home_;
  EngineProcess engine_{home_.path()};
};

// Every case gets status 400 with a detail containing the expected text, and the store stays
// empty. Refusal is therefore whole even when complete items came before the fault, as in the
// cut-short body. The deep case nests tags 100 levels, past the 64 allowed.
TEST_F(ImportBodies, WhatIsNotAnImportIsRefusedWhole) {
  const std::string deep =
      R"({"data":[{"content":"x","tags":)" + std::string(100, '[') + std::string(100, ']') + "}]}";
  const struct {
    const char* name;
    std::string body;
    const char* says;
  } cases[] = {
      {"not JSON", "{broken", "n'est pas du JSON valide"},
      {"cut short after whole items", R"({"data":[{"content":"a"},{"content":"b"})",
       "n'est pas du JSON valide"},
      {"text after the object", R"({"data":[{"content":"a"}]} x)", "n'est pas du JSON valide"},
      {"a list", R"([{"content":"a"}])", "doit être un objet JSON"},
      {"a text", R"("data")", "doit être un objet JSON"},
      {"no list", R"({"memories":[{"content":"a"}]})",
       "Le champ «\u00a0data\u00a0» doit être une liste"},
      {"an empty body", "  ", "Le champ «\u00a0data\u00a0» doit être une liste"},
      {"data an object", R"({"data":{"content":"a"}})",
       "Le champ «\u00a0data\u00a0» doit être une liste"},
      {"overwrite a text", R"({"data":[{"content":"a"}],"overwrite":"yes"})",
       "«\u00a0overwrite\u00a0»"},
      {"overwrite null", R"({"overwrite":null,"data":[{"content":"a"}]})",
       "«\u00a0overwrite\u00a0»"},
      {"nested too deep", deep, "imbrique plus de 64 niveaux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = engine_.call("POST", "/api/memory/import", c.body);
    EXPECT_EQ(a.status, 400) << a.body.dump();
    // A substring match, so the guillemets with their non-breaking spaces must match byte for
    // byte.
    EXPECT_NE(a.body.value("detail", "").find(c.says), std::string::npos) << a.body.dump();
  }
  EXPECT_EQ(engine_.call("GET", "/api/memory/stats").body["total"], 0) << "nothing imported";
}

// Members come in an odd order, and "note" holds its own "data" that must not be taken for the
// import list. Of the four items, one of the two with id "a" is skipped, the text is an error, and
// the numeric date is the one normalised change, giving 2 imported.
TEST_F(ImportBodies, ItemsAreReadWhateverTheMembersOrder) {
  auto a = engine_.call(
      "POST", "/api/memory/import",
      R"({"overwrite":true,"note":{"data":[1]},"data":[{"id":"a","content":"un","tags":["t"]},
          "pas un objet",{"id":"a","content":"deux"},{"content":"trois","created_at":1709374830}]})");
  EXPECT_EQ(a.body, (json{{"imported", 2}, {"skipped", 1}, {"errors", 1}, {"normalized", 1}}));
  auto exported = engine_.call("GET", "/api/memory/export").body;
  ASSERT_EQ(exported["count"], 2);
  bool dated = false;
  for (const auto& m : exported["memories"])
    dated |= m["created_at"] == "2024-03-02T10:20:30.000Z" && m["content"] == "trois";
  EXPECT_TRUE(dated) << exported.dump();
}

TEST_F(ImportBodies, AnExportLargerThanTheRequestLimitImportsBack) {
  // 70 MiB of items: past the 64 MiB that other requests may send.
  constexpr int kItems = 7200;
  std::string body = R"({"overwrite":false,"data":[)";
  for (int i = 0; i < kItems; ++i) {
    // A comma goes before every item but the first, so the array stays valid JSON.
    if (i) body += ',';
    body += json{{"id", "m" + std::to_string(i)},
                 {"content", std::string(10000, static_cast<char>('a' + i % 26))}}
                .dump();
  }
  body += "]}";
  ASSERT_GT(body.size(), 64u * 1024 * 1024);
  engine_.wait_long_for_replies();
  auto a = engine_.call("POST", "/api/memory/import", body);
  EXPECT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(a.body["imported"], kItems);
  EXPECT_EQ(engine_.call("GET", "/api/memory/stats").body["total"], kItems);
}

}  // namespace
}  // namespace vorlo::testing
