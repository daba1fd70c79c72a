// Memories through the API: sorting on save, listing, search, deletion, graph, activity feed,
// export and import.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine_fixture.h"
#include "mcp_process.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// No "limit" field in the request.
const json kNoLimit = json(json::value_t::discarded);

// Each test gets its own temporary home and a fresh engine process on it, so memories, settings
// and activity never carry over from one test to the next.
class MemoryApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port of 0 means the engine did not come up; the assertion then prints its standard error
    // to show why.
    engine_ = std::make_unique<EngineProcess>(home_.path());
    ASSERT_GT(engine_->port(), 0) << engine_->stderr_text();
  }
  // Always sends type "note"; the engine may still classify the memory from its text (the first
  // test gets "preference" back). A null project lets the engine pick one. A non-200 reply is
  // reported but the test goes on with whatever "memory" holds.
  json store(const std::string& content, json project = nullptr, json tags = json::array()) {
    json body = {
        {"content", content}, {"type", "note"}, {"extra_tags", tags}, {"force_project", project}};
    auto a = engine_->call("POST", "/api/memory/smart-store", body.dump());
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body["memory"];
  }
  // Returns the whole reply body, so tests can compare the imported, skipped, errors and
  // normalized counts as one object.
  json import(const json& data, bool overwrite) {
    auto a = engine_->call("POST", "/api/memory/import",
                           json{{"data", data}, {"overwrite", overwrite}}.dump());
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body;
  }
  // Keeps list order, so comparisons against it also check the sort; get<std::string> throws if an
  // id is not a string.
  std::vector<std::string> ids(const json& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m["id"].get<std::string>());
    return out;
  }
  // The limit is fixed at 20 and the status is not checked, so a failed search shows up as an
  // empty or null result.
  json search(const std::string& query, json project = nullptr) {
    return engine_
        ->call("POST", "/api/memory/search",
               json{{"query", query}, {"project", project}, {"limit", 20}}.dump())
        .body["memories"];
  }

  // Declared before engine_, so it is destroyed after it: the engine process stops before its home
  // folder is removed.
  TempDir home_;
  std::unique_ptr<EngineProcess> engine_;
};

TEST_F(MemoryApi, SavedMemoryHasTheSharedShape) {
  auto m = store("Je préfère les tabulations, c'est important pour moi", nullptr, {"style"});
  EXPECT_TRUE(m["id"].is_string());
  EXPECT_EQ(m["type"], "preference");
  EXPECT_TRUE(m["importance"].is_number_integer());
  EXPECT_GE(m["importance"].get<int>(), 1);
  EXPECT_LE(m["importance"].get<int>(), 10);
  EXPECT_EQ(m["tags"], json::array({"style"}));
  EXPECT_TRUE(m["created_at"].is_string());
  EXPECT_EQ(m["created_at"].get<std::string>().size(), 24u);  // 2026-12-15T20:21:46.123Z
  // A string even though store passed a null project: the engine fills one in.
  EXPECT_TRUE(m["project"].is_string());
}

TEST_F(MemoryApi, ListIsNewestFirstAndFiltersAFormEncodedProject) {
  auto a = store("premier souvenir", "Mon projet");
  auto b = store("deuxième souvenir", "Autre");
  auto c = store("troisième souvenir", "Mon projet");
  auto all = engine_->call("GET", "/api/memory/list?limit=100&sort_by=date").body["memories"];
  // Stored in the order a, b, c, so newest first gives c, b, a.
  EXPECT_EQ(ids(all), (std::vector<std::string>{c["id"], b["id"], a["id"]}));
  auto mine =
      engine_->call("GET", "/api/memory/list?limit=100&sort_by=date&project=Mon+projet").body;
  EXPECT_EQ(ids(mine["memories"]), (std::vector<std::string>{c["id"], a["id"]}));
  auto two = engine_->call("GET", "/api/memory/list?limit=2&sort_by=date").body["memories"];
  EXPECT_EQ(two.size(), 2u);
}

TEST_F(MemoryApi, SearchRanksFiltersAndTakesAnyText) {
  store("Le moteur utilise SQLite avec FTS5 pour la recherche", "Vorlo");
  store("Recette de la tarte aux pommes", "Cuisine");
  store("SQLite est aussi utilisé dans la cuisine connectée", "Cuisine");
  // Only the first memory holds both words, so it must rank above the one that holds only
  // "sqlite".
  auto hits = search("sqlite recherche");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0]["project"], "Vorlo") << "the memory holding both words comes first";
  // Two memories hold "sqlite"; the project filter keeps only the Cuisine one.
  EXPECT_EQ(search("sqlite", "Cuisine").size(), 1u);
  EXPECT_EQ(search("POMMES")[0]["project"], "Cuisine");
  EXPECT_EQ(search("pommé").size(), 1u) << "accents are folded";
  // Each string is FTS5 query syntax, SQL text or blank; the search route must still answer 200
  // rather than fail on it.
  for (const char* odd : {"\"", "AND", "*", "NEAR(", "a OR", "'; DROP TABLE memories; --", "   "}) {
    SCOPED_TRACE(odd);
    auto a = engine_->call("POST", "/api/memory/search",
                           json{{"query", odd}, {"project", nullptr}, {"limit", 20}}.dump());
    EXPECT_EQ(a.status, 200) << a.body.dump();
  }
  // Still 3 memories: none of the odd queries, including the DROP TABLE text, changed the store.
  EXPECT_EQ(engine_->call("GET", "/api/memory/stats").body["total"], 3);
}

// The dashboard gets the number of results it asks for (20 unless told); the recall level bounds
// what the assistants get over MCP only.
TEST_F(MemoryApi, TheRecallLevelBoundsTheAssistantsSearchOnly) {
  // 25 memories: more than the largest recall level gives (20), so each level's bound is visible,
  // and fewer than the limit of 100 tried below.
  for (int i = 0; i < 25; ++i) store("note numéro " + std::to_string(i) + " sur le rappel");
  McpProcess mcp(home_.path());
  ASSERT_TRUE(mcp.initialize().contains("result"));
  // Takes the text up to the first space of the tool's first content item, which is compared to
  // the expected count; with no space the whole text is returned.
  auto assistant_gets = [&] {
    auto r = mcp.tool("memory_search", {{"query", "rappel"}});
    const std::string text = r["result"]["content"][0].value("text", "");
    return text.substr(0, text.find(' '));
  };
  // kNoLimit leaves "limit" out of the body; any other value, null included, is sent as is.
  auto dashboard_gets = [&](const json& limit) {
    json body = {{"query", "rappel"}, {"project", nullptr}};
    if (!limit.is_discarded()) body["limit"] = limit;
    auto a = engine_->call("POST", "/api/memory/search", body.dump());
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body["memories"].size();
  };
  struct Case {
    const char* level;
    const char* assistant;
  };
  for (const Case c : {Case{"balanced", "8"}, Case{"light", "3"}, Case{"deep", "20"}}) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(
        engine_->call("POST", "/api/settings/retrieval", json{{"level", c.level}}.dump()).status,
        200);
    // Whatever the level: 20 for a limit of 20, a missing limit or a null one; 5 for 5; and all 25
    // for 100, since only 25 exist.
    EXPECT_EQ(dashboard_gets(20), 20u);
    EXPECT_EQ(dashboard_gets(kNoLimit), 20u) << "20 when no limit is given";
    EXPECT_EQ(dashboard_gets(nullptr), 20u);
    EXPECT_EQ(dashboard_gets(5), 5u);
    EXPECT_EQ(dashboard_gets(100), 25u);
    // Only the MCP tool follows the level: light 3, balanced 8, deep 20.
    EXPECT_EQ(assistant_gets(), c.assistant);
  }
  EXPECT_EQ(mcp.finish(), 0);
}

TEST_F(MemoryApi, DeleteTakesAnEncodedIdAndIsPermanent) {
  import(json::array({{{"id", "a/b c"}, {"content", "identifiant bizarre"}},
                      {{"id", "keep"}, {"content", "à garder"}}}),
         false);
  // %2F and %20 decode to a slash and a space; the route must take the whole decoded segment as
  // the id. The second delete gets 404 because the row is gone.
  EXPECT_EQ(engine_->call("DELETE", "/api/memory/a%2Fb%20c").status, 200);
  EXPECT_EQ(engine_->call("DELETE", "/api/memory/a%2Fb%20c").status, 404);
  auto left = engine_->call("GET", "/api/memory/list?limit=100&sort_by=date").body["memories"];
  EXPECT_EQ(ids(left), std::vector<std::string>{"keep"});
  // The deleted memory is also gone from the search index.
  EXPECT_TRUE(search("bizarre").empty());
}

TEST_F(MemoryApi, GraphNodesAreBoundedAndLinkedBySharedTags) {
  // a and b share tag "x" and c alone has "y", so exactly one edge is expected, between a and b.
  auto a = store("Premier sujet", "P", {"x"});
  auto b = store("Second sujet", "P", {"x"});
  auto c = store("Sans rapport", "Q", {"y"});
  auto g = engine_->call("GET", "/api/memory/graph?limit=1000").body;
  ASSERT_EQ(g["nodes"].size(), 3u);
  for (const auto& n : g["nodes"]) {
    EXPECT_TRUE(n["id"].is_string());
    EXPECT_TRUE(n["label"].is_string());
  }
  ASSERT_EQ(g["edges"].size(), 1u);
  // Compared as a set, so the test does not depend on which end is the source.
  std::set<std::string> ends = {g["edges"][0]["source"], g["edges"][0]["target"]};
  EXPECT_EQ(ends, (std::set<std::string>{a["id"], b["id"]}));
  EXPECT_EQ(engine_->call("GET", "/api/memory/graph?limit=2").body["nodes"].size(), 2u);
  auto only_q = engine_->call("GET", "/api/memory/graph?limit=1000&project=Q").body;
  ASSERT_EQ(only_q["nodes"].size(), 1u);
  EXPECT_EQ(only_q["nodes"][0]["id"], c["id"]);
}

TEST_F(MemoryApi, ActivityCursorSequence) {
  // A fresh store has no events, but a "last" cursor still comes back.
  auto first = engine_->call("GET", "/api/graph/activity").body;
  EXPECT_TRUE(first["events"].empty());
  std::string last = first["last"];
  auto quiet = engine_->call("GET", "/api/graph/activity?after=" + last).body;
  EXPECT_TRUE(quiet["events"].empty());
  EXPECT_EQ(quiet["last"], last) << "a cursor comes back even without events";

  auto m1 = store("un");
  auto m2 = store("deux");
  // Two stores after `last` give two events in order, each of kind "store" with the new memory's
  // id.
  auto next = engine_->call("GET", "/api/graph/activity?after=" + last).body;
  ASSERT_EQ(next["events"].size(), 2u);
  EXPECT_EQ(next["events"][0], (json{{"ids", {m1["id"]}}, {"kind", "store"}}));
  EXPECT_EQ(next["events"][1]["ids"][0], m2["id"]);
  std::string cursor = next["last"];
  // Only digits, so the cursor goes into a query string without encoding.
  EXPECT_EQ(cursor.find_first_not_of("0123456789"), std::string::npos) << "URL-safe as it is";
  EXPECT_TRUE(engine_->call("GET", "/api/graph/activity?after=" + cursor).body["events"].empty());

  // A cursor that is not ours starts again from the current one.
  for (const char* odd : {"abc", "999999999", "-1"}) {
    // A non-numeric, a very large and a negative cursor are all treated as unknown: no events, and
    // the current cursor is returned.
    auto reset = engine_->call("GET", std::string("/api/graph/activity?after=") + odd).body;
    EXPECT_TRUE(reset["events"].empty()) << odd;
    EXPECT_EQ(reset["last"], cursor) << odd;
  }
}

TEST_F(MemoryApi, ExportImportRoundTrip) {
  store("Décision : SQLite en WAL", "Vorlo", {"sqlite", "stockage"});
  store("Préférence : tabulations", "");
  // "count" must agree with the length of the exported array.
  auto exported = engine_->call("GET", "/api/memory/export?include_archived=false").body;
  ASSERT_EQ(exported["count"], 2);
  ASSERT_EQ(exported["memories"].size(), 2u);

  // Into a fresh store: everything comes back with its ids and fields.
  TempDir other;
  // A second engine on another home has an empty store, so every exported id is new there.
  EngineProcess second(other.path());
  auto r = second.call("POST", "/api/memory/import",
                       json{{"data", exported["memories"]}, {"overwrite", false}}.dump());
  EXPECT_EQ(r.body, (json{{"imported", 2}, {"skipped", 0}, {"errors", 0}, {"normalized", 0}}));
  auto again = second.call("GET", "/api/memory/export?include_archived=false").body;
  // Exporting again gives the same array: ids, fields and timestamps came through unchanged.
  EXPECT_EQ(again["memories"], exported["memories"]);

  // Same ids again: skipped without overwrite, replaced with it.
  EXPECT_EQ(import(exported["memories"], false),
            (json{{"imported", 0}, {"skipped", 2}, {"errors", 0}, {"normalized", 0}}));
  auto changed = exported["memories"];
  changed[0]["content"] = "Décision : SQLite en WAL, synchronous NORMAL";
  // With overwrite both items count as imported, the unchanged one too.
  EXPECT_EQ(import(changed, true)["imported"], 2);
  EXPECT_EQ(search("synchronous").size(), 1u);
  // The total stays 2: overwriting replaced the rows, and the new content is what search finds.
  EXPECT_EQ(engine_->call("GET", "/api/memory/stats").body["total"], 2);
}

TEST_F(MemoryApi, NumericIdsKeepTheirDecimalText) {
  // The first id is too large for a signed 64-bit integer and parses as unsigned; -42 parses as
  // signed. Both must be kept as their decimal text.
  auto data = json::parse(R"([{"id": 12345678901234567890, "content": "grand"},
                              {"id": -42, "content": "négatif"}])");
  EXPECT_EQ(import(data, false)["imported"], 2);
  std::set<std::string> got;
  const auto exported = engine_->call("GET", "/api/memory/export").body;
  for (const auto& m : exported["memories"]) got.insert(m["id"].get<std::string>());
  EXPECT_EQ(got, (std::set<std::string>{"12345678901234567890", "-42"}));
}

TEST_F(MemoryApi, PastedImportCountsDuplicatesAndErrors) {
  // 10050 characters, over the 10000 kept below.
  std::string longer(10050, 'a');
  // Six items: the repeated preference is skipped; blank content, a non-object and numeric content
  // are three errors; the long item is cut (content to 10000, project from 100 to 80), imported
  // and counted as normalized. Imported = first preference + long item = 2.
  auto counts =
      import(json::array({
                 {{"content", "Préférence : café"}, {"type", "preference"}, {"project", "Moi"}},
                 {{"content", "Préférence : café"}, {"type", "preference"}, {"project", "Moi"}},
                 {{"content", "   "}},
                 "pas un objet",
                 {{"content", 12}},
                 {{"content", longer}, {"project", std::string(100, 'p')}},
             }),
             false);
  EXPECT_EQ(counts, (json{{"imported", 2}, {"skipped", 1}, {"errors", 3}, {"normalized", 1}}))
      << "the cut text is normalised";
  // Same content and project, with no type given, is still skipped as a duplicate.
  EXPECT_EQ(import(json::array({{{"content", "Préférence : café"}, {"project", "Moi"}}}), false),
            (json{{"imported", 0}, {"skipped", 1}, {"errors", 0}, {"normalized", 0}}));
  auto list = engine_->call("GET", "/api/memory/list?limit=10&sort_by=date").body["memories"];
  bool cut = false;
  for (const auto& m : list) {
    // The cut item is the only content starting with 'a'; the others start with "P".
    if (m["content"].get<std::string>()[0] != 'a') continue;
    EXPECT_EQ(m["content"].get<std::string>().size(), 10000u);
    EXPECT_EQ(m["project"].get<std::string>().size(), 80u);
    cut = true;
  }
  EXPECT_TRUE(cut);
}

// Dates that are not in the engine's UTC form would sort as text: an offset after a UTC time,
// an unreadable date below every real one. Normalised, they sort by their instant.
TEST_F(MemoryApi, ImportNormalisesDatesTypesAndImportanceAndCountsThem) {
  auto counts = import(json::parse(R"([
      {"id": "offset", "content": "à 8 h UTC", "created_at": "2024-03-02T10:00:00+02:00"},
      {"id": "utc", "content": "à 9 h UTC", "created_at": "2024-03-02T09:00:00.000Z"},
      {"id": "day", "content": "le jour même", "created_at": "2024-03-02"},
      {"id": "unreadable", "content": "date illisible", "created_at": "not a date",
       "type": "weirdtype"},
      {"id": "capitals", "content": "à faire", "type": "TODO", "importance": 42,
       "created_at": "2024-03-01T00:00:00.000Z"},
      {"id": "wrong kind", "content": "x", "created_at": [2024, 3, 2]}
  ])"),
                       false);
  EXPECT_EQ(counts, (json{{"imported", 5}, {"skipped", 0}, {"errors", 1}, {"normalized", 4}}));
  auto list = engine_->call("GET", "/api/memory/list?limit=10&sort_by=date").body["memories"];
  // Newest first by instant: the unreadable date took the import time, 09:00 UTC comes before the
  // offset item now at 08:00, then the day at midnight, then the day before. As raw text,
  // 10:00+02:00 would have sorted above 09:00Z.
  EXPECT_EQ(ids(list),
            (std::vector<std::string>{"unreadable", "utc", "offset", "day", "capitals"}));
  std::map<std::string, json> by_id;
  for (const auto& m : list) by_id[m["id"]] = m;
  EXPECT_EQ(by_id["offset"]["created_at"], "2024-03-02T08:00:00.000Z");
  EXPECT_EQ(by_id["day"]["created_at"], "2024-03-02T00:00:00.000Z");
  EXPECT_EQ(by_id["unreadable"]["type"], "note");
  const std::string import_time = by_id["unreadable"]["created_at"];
  EXPECT_EQ(import_time.size(), 24u) << import_time;
  EXPECT_GT(import_time, "2026");
  EXPECT_EQ(by_id["capitals"]["type"], "todo");
  // 42 is clamped to 10, the top of the 1 to 10 range.
  EXPECT_EQ(by_id["capitals"]["importance"], 10);
}

// An import that skips items (a duplicate text, an existing id) leaves no statement open: a
// memory stored by another process is seen at once, and later writes are not locked out.
TEST_F(MemoryApi, ImportThatSkipsLeavesTheStoreOpenToOtherWriters) {
  // Skipped once as duplicate text (no id), and below once as an existing id, the two skip paths.
  const json pasted = json::array({{{"content", "Préférence : thé vert"}, {"project", "Moi"}}});
  import(pasted, false);
  EXPECT_EQ(import(pasted, false)["skipped"], 1);
  const json with_id = json::array({{{"id", "fixed-1"}, {"content", "Contexte : Lyon"}}});
  import(with_id, false);
  EXPECT_EQ(import(with_id, false)["skipped"], 1);
  // Taken after both skipping imports, so any write blocked by them shows as a missing increment.
  const auto before = engine_->call("GET", "/api/memory/stats").body["total"].get<int>();

  // An MCP server on the same home is a second process writing the same store.
  McpProcess mcp(home_.path());
  mcp.initialize();
  auto stored =
      mcp.tool("memory_store", {{"content", "Le dentiste est jeudi à 10 h"}, {"type", "context"}});
  // A missing "isError" counts as success.
  ASSERT_FALSE(stored["result"].value("isError", false)) << stored.dump();
  EXPECT_EQ(mcp.finish(), 0);

  // The engine sees the MCP write at once, in the total and in search.
  EXPECT_EQ(engine_->call("GET", "/api/memory/stats").body["total"], before + 1);
  EXPECT_EQ(search("dentiste").size(), 1u);
  // The engine's own later write must also go through.
  store("Note écrite après l'import");
  EXPECT_EQ(engine_->call("GET", "/api/memory/stats").body["total"], before + 2);
}

}  // namespace
}  // namespace vorlo::testing
