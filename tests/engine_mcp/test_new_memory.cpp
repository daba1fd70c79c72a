// A new memory through HTTP smart-store and MCP memory_store: the same request gives the same
// record or the same refusal on both, and the memory, its index, tags, totals and its "store"
// event are written together or not at all.
#include <gtest/gtest.h>

#include <optional>

#include "engine_fixture.h"
#include "mcp/tools.h"
#include "memory/memory_routes.h"
#include "serve/schema_modules.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/settings.h"

namespace vorlo::memory {
namespace {

using nlohmann::json;

// A request in neutral names (content, type, tags, project, importance), renamed per path.
json renamed(const json& request, const char* tags, const char* project) {
  // Copies each key and renames only tags and project, so content, type and importance reach both
  // paths under the same names. For example, HTTP gets extra_tags and force_project.
  json out = json::object();
  for (const auto& [key, value] : request.items())
    out[key == "tags" ? tags : key == "project" ? project : key] = value;
  return out;
}

// What a path made of a request: the stored record's fields, or the refusal.
struct Outcome {
  // Empty when the request was refused; refusal then holds the text.
  std::optional<json> memory;  // content, type, project, tags, importance
  std::string refusal;
};

// Keeps only the five fields both paths are compared on, leaving every other field of the record
// out of the comparison.
json fields_of(const store::Memory& m) {
  return {{"content", m.content},
          {"type", m.type},
          {"project", m.project},
          {"tags", m.tags},
          {"importance", m.importance}};
}

class NewMemory : public ::testing::Test, public EngineFixture {
 protected:
  // Routes use the fixture's store, while the MCP tool writes to its own store in mcp_dir, so
  // neither path sees the other's rows.
  void SetUp() override { register_memory_routes(router, *store); }

  store::Store::Lease http_db() { return store->acquire().value(); }
  store::Store::Lease mcp_db() { return mcp_store->acquire().value(); }

  // A 400 answer yields the refusal from detail. Any other answer must be 200, and the reply's
  // memory must equal the record stored under its id.
  Outcome over_http(const json& request) {
    auto a = call("POST", "/memory/smart-store", renamed(request, "extra_tags", "force_project"));
    if (a.status == 400) return {std::nullopt, a.body["detail"].get<std::string>()};
    EXPECT_EQ(a.status, 200) << a.body.dump();
    auto db = http_db();
    auto m = store::memories::get(*db, a.body["memory"]["id"].get<std::string>());
    EXPECT_TRUE(m && *m) << "the reply's memory is stored";
    // After a recorded failure, returns an Outcome with neither a memory nor a refusal.
    if (!m || !*m) return {};
    EXPECT_EQ(store::to_json(**m), a.body["memory"]) << "the reply is the stored record";
    return {fields_of(**m), ""};
  }

  Outcome over_mcp(const json& request) {
    // The MCP tool answers in text, so the record is found as the first memory listed with limit
    // 1. The id check below confirms it is the one this call stored.
    auto r = store_tool.call(renamed(request, "tags", "project"), mcp::Caller{"claude"});
    if (!r) return {std::nullopt, r.error()};
    auto db = mcp_db();
    auto newest = store::memories::list(*db, {.limit = 1});
    EXPECT_TRUE(newest && newest->size() == 1u);
    if (!newest || newest->empty()) return {};
    EXPECT_NE(r->find(newest->front().id), std::string::npos) << *r;
    return {fields_of(newest->front()), ""};
  }

  // Each path reads settings from its own store, so the language is set in both; refusal texts
  // follow it.
  void set_language(const char* lang) {
    ASSERT_TRUE(store::settings::set(*http_db(), store::settings::kUiLang, lang));
    ASSERT_TRUE(store::settings::set(*mcp_db(), store::settings::kUiLang, lang));
  }

  TempDir mcp_dir;
  mcp::LazyStore lazy{mcp_dir.path(), serve::schema_modules()};
  // The third tool of memory_tools is the one called as the MCP store path.
  mcp::Tool store_tool = mcp::memory_tools(lazy).at(2);
  // A second Store on mcp_dir lets the test read what the tool wrote.
  std::shared_ptr<store::Store> mcp_store =
      *store::Store::open(mcp_dir.path(), serve::schema_modules(), 1);
};

// Each refusal in both languages. With the language set to "auto", the test expects the French
// text.
struct Refusal {
  const char* fr;
  const char* en;
};
const Refusal kEmpty{"Le souvenir est vide.", "The memory is empty."};
const Refusal kNotText{"Le souvenir doit être un texte.", "The memory must be a text."};
const Refusal kTooLong{"Le souvenir dépasse 10 000 caractères : un fait par souvenir.",
                       "The memory is over 10,000 characters: one fact per memory."};
const Refusal kType{
    "Le type doit être l'un de : technical_decision, preference, intention, context, note, todo, "
    "bug, architecture.",
    "The type must be one of: technical_decision, preference, intention, context, note, todo, "
    "bug, architecture."};
const Refusal kProject{"Le projet doit être un texte.", "The project must be a text."};
const Refusal kProjectTooLong{"Le projet est un nom court (80 caractères au plus).",
                              "The project is a short name (80 characters at most)."};
const Refusal kImportance{"L'importance doit être un nombre de 1 à 10.",
                          "The importance must be a number from 1 to 10."};
const Refusal kTags{"Les étiquettes doivent être une liste de textes.",
                    "The tags must be a list of texts."};

// Repeats unit n times; for n of zero or less it gives an empty string.
std::string repeated(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

struct Case {
  const char* name;
  json request;
  json stored;  // the fields the record must hold; null when refused
  // Null for accepted cases.
  const Refusal* refusal = nullptr;
};

// Accepted cases come first, and each names only the fields it checks. Importance 7.5 becomes 8
// and 7.4 becomes 7, yet 10.4 is refused rather than rounded. Content of 10,000 emoji is stored
// and 10,001 is refused, and an 80-character project of é passes, so both limits count characters.
std::vector<Case> cases() {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one code point, two UTF-16 units
  return {
      {"trimmed", {{"content", "   padded   "}}, {{"content", "padded"}, {"type", "note"}}},
      {"trimmed of Unicode white space",
       {{"content", "\u00A0\u2003texte insécable\u3000\n"}},
       {{"content", "texte insécable"}}},
      {"type sorted from the text when not given",
       {{"content", "Bug : le graphe plante quand on supprime un nœud"}},
       {{"type", "bug"}}},
      {"note lets the engine sort",
       {{"content", "I prefer tabs over spaces"}, {"type", "note"}},
       {{"type", "preference"}}},
      {"a given type is kept",
       {{"content", "I prefer tabs"}, {"type", "context"}},
       {{"type", "context"}}},
      {"a type in another case",
       {{"content", "renouveler le certificat"}, {"type", " TODO "}},
       {{"type", "todo"}}},
      {"project chosen by the engine",
       {{"content", "Le projet Atlas démarre lundi"}},
       {{"project", "Atlas"}}},
      {"blank project means choose",
       {{"content", "Le projet Borée démarre"}, {"project", "  "}},
       {{"project", "Borée"}}},
      {"given project trimmed",
       {{"content", "une note"}, {"project", "  Vorlo  "}},
       {{"project", "Vorlo"}}},
      {"project of 80 characters",
       {{"content", "une note"}, {"project", repeated("é", 80)}},
       {{"project", repeated("é", 80)}}},
      {"importance a whole number written as a fraction",
       {{"content", "une note assez longue pour garder son poids"}, {"importance", 5.0}},
       {{"importance", 5}}},
      {"importance rounded up",
       {{"content", "une note"}, {"importance", 7.5}},
       {{"importance", 8}}},
      {"importance rounded down",
       {{"content", "une note"}, {"importance", 7.4}},
       {{"importance", 7}}},
      {"importance judged from the text",
       {{"content", "Important : ne jamais committer les clés d'API dans le dépôt !!"}},
       {{"importance", 9}}},
      {"given tags first, blank and repeated ones dropped",
       {{"content", "Migration vers #postgres"}, {"tags", {"perso", " ", "perso"}}},
       {{"tags", {"perso", "postgres"}}}},
      {"10,000 code points",
       {{"content", repeated(emoji, 10000)}},
       {{"content", repeated(emoji, 10000)}}},

      {"blank", {{"content", " \u00A0\t"}}, nullptr, &kEmpty},
      {"no content", {{"type", "note"}}, nullptr, &kEmpty},
      {"content not a text", {{"content", {{"x", 1}}}}, nullptr, &kNotText},
      {"10,001 code points", {{"content", repeated(emoji, 10001)}}, nullptr, &kTooLong},
      {"unknown type", {{"content", "x"}, {"type", "gossip"}}, nullptr, &kType},
      {"type not a text", {{"content", "x"}, {"type", 3}}, nullptr, &kType},
      {"project not a text", {{"content", "x"}, {"project", 3}}, nullptr, &kProject},
      {"project of 81 characters",
       {{"content", "x"}, {"project", repeated("p", 81)}},
       nullptr,
       &kProjectTooLong},
      {"importance 0", {{"content", "x"}, {"importance", 0}}, nullptr, &kImportance},
      {"importance 11", {{"content", "x"}, {"importance", 11}}, nullptr, &kImportance},
      {"importance just above 10", {{"content", "x"}, {"importance", 10.4}}, nullptr, &kImportance},
      {"importance a text", {{"content", "x"}, {"importance", "high"}}, nullptr, &kImportance},
      {"tags a text", {{"content", "x"}, {"tags", "a,b"}}, nullptr, &kTags},
      {"tags holding a number", {{"content", "x"}, {"tags", {"a", 1}}}, nullptr, &kTags},
  };
}

// The cases run twice, once with "auto" and once with "en", on the same two stores, so each
// accepted case stores one memory per run on each path.
TEST_F(NewMemory, HttpAndMcpStoreByOneRule) {
  std::vector<std::string> stored_http, stored_mcp;
  for (const char* lang : {"auto", "en"}) {
    set_language(lang);
    // Any language other than "en", here "auto", expects the French text.
    const bool en = std::string(lang) == "en";
    for (const auto& c : cases()) {
      SCOPED_TRACE(std::string(c.name) + " (" + lang + ")");
      // The same neutral request goes to both paths.
      const Outcome h = over_http(c.request), m = over_mcp(c.request);
      if (c.refusal) {
        // The streamed dump runs only when the check fails, which is when memory holds a record.
        EXPECT_FALSE(h.memory) << h.memory->dump();
        EXPECT_EQ(h.refusal, en ? c.refusal->en : c.refusal->fr);
        // MCP must give, word for word, the same refusal as HTTP.
        EXPECT_EQ(m.refusal, h.refusal);
        continue;
      }
      ASSERT_TRUE(h.memory) << h.refusal;
      ASSERT_TRUE(m.memory) << m.refusal;
      // The whole records must match across paths. The dumps are cut to 300 characters because a
      // content may hold 10,000 code points.
      EXPECT_TRUE(*m.memory == *h.memory) << "MCP " << m.memory->dump().substr(0, 300) << "\nHTTP "
                                          << h.memory->dump().substr(0, 300);
      // Only the fields the case names are checked against fixed values; the rest are only
      // compared across paths.
      for (const auto& [key, value] : c.stored.items())
        EXPECT_TRUE((*h.memory)[key] == value)
            << key << ": " << (*h.memory)[key].dump().substr(0, 200);
      // Keeps the first 40 bytes of each stored content in storing order, for matching against the
      // activity log below.
      stored_http.push_back(h.memory->at("content").get<std::string>().substr(0, 40));
      stored_mcp.push_back(m.memory->at("content").get<std::string>().substr(0, 40));
    }
  }
  // Each stored memory, and nothing refused, has its "store" event.
  auto stored_events = [](store::Db& db) {
    auto page = store::activity::after(db, "0");
    EXPECT_TRUE(page) << page.error();
    std::vector<std::string> contents;
    for (const auto& e : page->events) {
      EXPECT_EQ(e.kind, store::activity::kStore);
      EXPECT_EQ(e.ids.size(), 1u);
      auto m = store::memories::get(db, e.ids.at(0));
      EXPECT_TRUE(m && *m);
      if (m && *m) contents.push_back((*m)->content.substr(0, 40));
    }
    return contents;
  };
  EXPECT_EQ(stored_events(*http_db()), stored_http);
  EXPECT_EQ(stored_events(*mcp_db()), stored_mcp);
}

// Rows of every table a new memory writes.
json written_rows(store::Db& db) {
  json rows = json::object();
  for (const char* table :
       {"memories", "memories_fts_docsize", "memory_tags", "project_totals", "activity"})
    rows[table] = store::query_int(db, std::string("SELECT count(*) FROM ") + table).value();
  rows["memory_totals"] = store::query_int(db, "SELECT total(n) FROM memory_totals").value();
  return rows;
}

TEST_F(NewMemory, AFailedActivityWriteLeavesNothingOnEitherPath) {
  const json request = {{"content", "Décision : on utilise #sqlite pour le stockage"},
                        {"project", "Vorlo"},
                        {"tags", {"stockage"}}};
  const json none = {{"memories", 0},    {"memories_fts_docsize", 0},
                     {"memory_tags", 0}, {"project_totals", 0},
                     {"activity", 0},    {"memory_totals", 0}};
  // The trigger aborts every insert into activity, so writing the event fails in the middle of
  // storing the memory.
  const char* refuse_activity =
      "CREATE TRIGGER refuse_activity BEFORE INSERT ON activity"
      " BEGIN SELECT RAISE(ABORT, 'activity refused'); END";
  // Installed in both stores, since each path writes to its own.
  ASSERT_TRUE(http_db()->exec(refuse_activity));
  ASSERT_TRUE(mcp_db()->exec(refuse_activity));

  auto a = call("POST", "/memory/smart-store", renamed(request, "extra_tags", "force_project"));
  // A store failure is a 500, unlike the 400 of a refusal.
  EXPECT_EQ(a.status, 500) << a.body.dump();
  // No table keeps a row: the memory, its index, tags and totals are undone along with the event.
  EXPECT_EQ(written_rows(*http_db()), none);

  auto r = store_tool.call(renamed(request, "tags", "project"), mcp::Caller{"claude"});
  ASSERT_FALSE(r);
  // The MCP error carries the message raised by the trigger.
  EXPECT_NE(r.error().find("activity refused"), std::string::npos) << r.error();
  EXPECT_EQ(written_rows(*mcp_db()), none);

  // Once events can be written again, the same request stores everything.
  ASSERT_TRUE(http_db()->exec("DROP TRIGGER refuse_activity"));
  ASSERT_TRUE(mcp_db()->exec("DROP TRIGGER refuse_activity"));
  EXPECT_TRUE(over_http(request).memory);
  EXPECT_TRUE(over_mcp(request).memory);
  // Exactly one memory and one event per store show that the failed attempt left nothing behind.
  for (const json& rows : {written_rows(*http_db()), written_rows(*mcp_db())}) {
    EXPECT_EQ(rows["memories"], 1);
    EXPECT_EQ(rows["activity"], 1);
    // At least one tag, since the given "stockage" may be joined by one taken from #sqlite in the
    // text.
    EXPECT_GE(rows["memory_tags"], 1);
    EXPECT_EQ(rows["project_totals"], 1);
  }
}

}  // namespace
}  // namespace vorlo::memory
