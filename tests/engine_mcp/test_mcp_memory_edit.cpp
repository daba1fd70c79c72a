// The tools that read, correct, forget, restore and browse memories, called through a real
// `vorlo-core mcp` process: what each answers to good and bad input, and what it records.
#include <gtest/gtest.h>

#include "engine/mcp_process.h"
#include "memory/graph.h"
#include "serve/schema_modules.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// Starts a vorlo-core mcp process on a temporary home and opens the same store directly, so tests
// can check database rows and the activity log beside each reply. The initialize handshake must
// succeed before any tool call.
class McpMemoryTools : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mcp.initialize().is_null());
    auto opened = store::Store::open(home.path(), serve::schema_modules(), 1);
    ASSERT_TRUE(opened) << opened.error();
    store = *opened;
  }

  // The text of a tool's reply, and whether it is a tool error; a protocol error fails the test.
  struct Reply {
    std::string text;
    bool error = false;
  };
  // Tool failures arrive inside result with isError set, while a protocol error has no result. In
  // that case the helper fails the test and returns error=true with empty text, so callers fail
  // too.
  Reply call(const std::string& tool, const json& arguments) {
    const json r = mcp.tool(tool, arguments);
    EXPECT_TRUE(r.contains("result")) << tool << ": " << r.dump();
    if (!r.contains("result")) return {"", true};
    const json& result = r["result"];
    // Only the first content item's text is read.
    return {result["content"][0]["text"].get<std::string>(), result.value("isError", false)};
  }
  std::string ok(const std::string& tool, const json& arguments) {
    auto r = call(tool, arguments);
    EXPECT_FALSE(r.error) << tool << ": " << r.text;
    return r.text;
  }
  // The id is taken from memory_store's reply as the word after "memory "; 7 is the length of that
  // prefix.
  std::string stored(const json& memory) {
    const std::string text = ok("memory_store", memory);
    const auto at = text.find("memory ") + 7;
    return text.substr(at, text.find(' ', at) - at);
  }
  // Reads the row straight from the store. A missing row fails the expectation and yields a
  // default Memory.
  store::Memory record(const std::string& id) {
    auto db = store->acquire().value();
    auto m = store::memories::get(*db, id);
    EXPECT_TRUE(m && *m) << id;
    return m && *m ? **m : store::Memory{};
  }
  // The position of the latest activity event. events_after lists only what was recorded after it,
  // so each case sees its own events alone.
  std::string cursor() {
    auto db = store->acquire().value();
    return store::activity::after(*db, std::nullopt).value().last;
  }
  std::vector<store::activity::Event> events_after(const std::string& from) {
    auto db = store->acquire().value();
    return store::activity::after(*db, from).value().events;
  }
  std::string graph() {
    auto db = store->acquire().value();
    // The limit is the graph's maximum node count, so every memory can appear.
    return memory::graph_reply(*db, {.limit = memory::kMaxGraphNodes}).value();
  }

  TempDir home;
  McpProcess mcp{home.path()};
  std::shared_ptr<store::Store> store;
};

struct Case {
  const char* name;
  const char* tool;
  // Placeholders are replaced before parsing, so ids can sit inside JSON strings.
  std::string arguments;  // JSON; $L, $U, $F, $A, $R, $T stand for the fixture's ids
  bool error;
  const char* says;   // a part of the reply's text
  const char* event;  // the activity it records: "store", "recall", or nothing
};

// Cases run in order on shared state: "forget" archives $F before "forget again" is tried. After
// "update content and tags", "update to the same" sets the importance $U already has, 5, and
// changes nothing. Reordering them would change the expected replies.
std::vector<Case> cases() {
  const std::string long_project(81, 'p');
  const std::string long_content(10001, 'c');
  std::string many_ids = "[";
  // Builds a list of 51 copies of $L for the "get too many" case.
  for (int i = 0; i < 51; ++i) many_ids += std::string(i ? "," : "") + "\"$L\"";
  many_ids += "]";
  // Tags " deploy " and "deploy" collapse to one, giving "#deploy #ops". "get some unknown" is an
  // error yet still shows the found memory and records a recall. The project counts and the single
  // preference in "vorlo" follow from $L and $U being the only memories in that project.
  return {
      {"get one", "memory_get", R"({"id":"$L"})", false, "Tabs for indentation", "recall"},
      {"get several, archived marked", "memory_get", R"({"ids":["$L","$A"]})", false, "archived",
       "recall"},
      {"get nothing asked", "memory_get", "{}", true, "Give the `id`", nullptr},
      {"get an unknown id", "memory_get", R"({"id":"nope"})", true, "No memory has the id",
       nullptr},
      {"get some unknown", "memory_get", R"({"ids":["$L","nope"]})", true, "Tabs for", "recall"},
      {"get an empty list", "memory_get", R"({"ids":[]})", true, "`ids` must list", nullptr},
      {"get too many", "memory_get", R"({"ids":)" + many_ids + "}", true, "`ids` must list",
       nullptr},
      {"get ids not texts", "memory_get", R"({"ids":[5]})", true, "list of strings", nullptr},
      {"get an id not a text", "memory_get", R"({"id":5})", true, "must be a string", nullptr},
      {"get an unknown argument", "memory_get", R"({"id":"$L","verbose":true})", true,
       "`verbose` is not an argument", nullptr},

      {"update content and tags", "memory_update",
       R"({"id":"$U","content":"Deploys go out on Tuesdays","tags":["deploy"," deploy ","ops"]})",
       false, "#deploy #ops", "store"},
      {"update to the same", "memory_update", R"({"id":"$U","importance":5})", false,
       "nothing changed", nullptr},
      {"update an unknown id", "memory_update", R"({"id":"nope","importance":3})", true,
       "No memory has the id", nullptr},
      {"update an archived one", "memory_update", R"({"id":"$A","importance":3})", true,
       "memory_restore", nullptr},
      {"update nothing", "memory_update", R"({"id":"$U"})", true, "Give at least one", nullptr},
      {"update to blank content", "memory_update", R"({"id":"$U","content":"  "})", true,
       "memory_forget", nullptr},
      {"update content too long", "memory_update",
       R"({"id":"$U","content":")" + long_content + "\"}", true, "10,000", nullptr},
      {"update to an unknown type", "memory_update", R"({"id":"$U","type":"recipe"})", true,
       "`type` must be one of", nullptr},
      {"update importance out of range", "memory_update", R"({"id":"$U","importance":11})", true,
       "from 1 to 10", nullptr},
      {"update importance a text", "memory_update", R"({"id":"$U","importance":"high"})", true,
       "from 1 to 10", nullptr},
      {"update project too long", "memory_update",
       R"({"id":"$U","project":")" + long_project + "\"}", true, "80 characters", nullptr},
      {"update tags not a list", "memory_update", R"({"id":"$U","tags":"ops"})", true,
       "list of strings", nullptr},
      {"update an unknown field", "memory_update", R"({"id":"$U","created_at":"2020-01-01"})", true,
       "`created_at` is not an argument", nullptr},

      {"forget", "memory_forget", R"({"id":"$F"})", false, "Vorlo dashboard", "store"},
      {"forget again", "memory_forget", R"({"id":"$F"})", true, "already forgotten", nullptr},
      {"forget an unknown id", "memory_forget", R"({"id":"nope"})", true, "No memory has the id",
       nullptr},
      {"forget without id", "memory_forget", "{}", true, "`id` is required", nullptr},
      {"restore", "memory_restore", R"({"id":"$R"})", false, "Restored memory", "store"},
      {"restore a live one", "memory_restore", R"({"id":"$L"})", true, "not archived", nullptr},
      {"restore an unknown id", "memory_restore", R"({"id":"nope"})", true, "No memory has the id",
       nullptr},

      {"list", "memory_list", "{}", false, "newest first", "recall"},
      {"list of a project and type", "memory_list", R"({"project":"vorlo","type":"preference"})",
       false, "1 memory in project \"vorlo\" of type preference", "recall"},
      {"list of an empty project", "memory_list", R"({"project":"none"})", false,
       "No memory in project", nullptr},
      {"list limit zero", "memory_list", R"({"limit":0})", true, "from 1 to 100", nullptr},
      {"list limit too large", "memory_list", R"({"limit":101})", true, "from 1 to 100", nullptr},
      {"list of an unknown type", "memory_list", R"({"type":"recipe"})", true, "must be one of",
       nullptr},
      {"list from a made-up cursor", "memory_list", R"({"cursor":"page two"})", true,
       "`cursor` is not one", nullptr},

      {"projects", "memory_projects", "{}", false, "- vorlo: 2 memories", nullptr},
      {"projects with an argument", "memory_projects", R"({"project":"vorlo"})", true, "takes none",
       nullptr},

      {"related", "memory_related", R"({"id":"$L"})", false, "$T", "recall"},
      {"related of another type", "memory_related", R"({"id":"$L","type":"bug"})", false,
       "No memory of type bug is linked", nullptr},
      {"related of an unknown id", "memory_related", R"({"id":"nope"})", true,
       "No memory has the id", nullptr},
      {"related of an archived one", "memory_related", R"({"id":"$A"})", true, "memory_restore",
       nullptr},
      {"related limit too large", "memory_related", R"({"id":"$L","limit":51})", true,
       "from 1 to 50", nullptr},
  };
}

// Replaces every occurrence of each placeholder. No placeholder is a prefix of another, so the
// map's order does not matter.
std::string with_ids(std::string text, const std::map<std::string, std::string>& ids) {
  for (const auto& [name, id] : ids)
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
      text.replace(at, name.size(), id);
  return text;
}

// Stores six memories, then archives $A and $R up front so the archived and restore cases have
// targets.
TEST_F(McpMemoryTools, EachToolAnswersGoodAndBadInput) {
  std::map<std::string, std::string> ids = {
      {"$L", stored({{"content", "Tabs for indentation in every repository"},
                     {"type", "preference"},
                     {"project", "vorlo"},
                     {"tags", {"style"}}})},
      {"$T", stored({{"content", "Lines stay under 100 columns"},
                     {"type", "preference"},
                     {"project", "tools"},
                     {"tags", {"style"}}})},
      {"$U", stored({{"content", "Deploys go out on Fridays"},
                     {"type", "context"},
                     {"project", "vorlo"},
                     {"importance", 5}})},
      {"$F", stored({{"content", "Standup at nine"}, {"type", "context"}})},
      {"$A", stored({{"content", "Old build server in the cellar"}, {"type", "context"}})},
      {"$R", stored({{"content", "Coffee machine on floor two"}, {"type", "context"}})},
  };
  ok("memory_forget", {{"id", ids["$A"]}});
  ok("memory_forget", {{"id", ids["$R"]}});

  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    // The cursor is taken before each call, so earlier cases' events are excluded.
    const std::string from = cursor();
    const json arguments = json::parse(with_ids(c.arguments, ids));
    const auto reply = call(c.tool, arguments);
    EXPECT_EQ(reply.error, c.error) << reply.text;
    EXPECT_NE(reply.text.find(with_ids(c.says, ids)), std::string::npos) << reply.text;
    const auto events = events_after(from);
    if (!c.event) {
      // The message calling front() is only built when the expectation fails, which is exactly
      // when events is non-empty.
      EXPECT_TRUE(events.empty()) << events.front().kind;
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.event);
    // A store event caused by a call with an id must name exactly that memory.
    if (arguments.contains("id") && std::string(c.event) == "store")
      EXPECT_EQ(events[0].ids, std::vector<std::string>{arguments["id"].get<std::string>()});
  }
}

// An update re-indexes search. The old words no longer find the memory, while the other memory
// sharing "Lyon" is still found, which shows the search itself works. created_at and type stay
// unchanged.
TEST_F(McpMemoryTools, AnUpdateIsFoundByItsNewWordsAndNotItsOldOnes) {
  const std::string id = stored(
      {{"content", "The user lives in Lyon, rue Garibaldi"}, {"type", "context"}, {"project", ""}});
  const std::string other = stored(
      {{"content", "The user's sister lives in Lyon, near Nantes street"}, {"type", "context"}});
  const store::Memory before = record(id);

  ok("memory_update", {{"id", id}, {"content", "The user lives in Nantes, quai de la Fosse"}});

  const std::string old_words = ok("memory_search", {{"query", "Lyon Garibaldi"}});
  EXPECT_EQ(old_words.find(id), std::string::npos) << old_words;
  EXPECT_NE(old_words.find(other), std::string::npos) << old_words;
  const std::string new_words = ok("memory_search", {{"query", "quai Fosse"}});
  EXPECT_NE(new_words.find(id), std::string::npos) << new_words;
  const store::Memory after = record(id);
  EXPECT_EQ(after.created_at, before.created_at);
  EXPECT_EQ(after.type, before.type);
  EXPECT_EQ(after.content, "The user lives in Nantes, quai de la Fosse");
}

// Forgetting hides the memory from search, list, related and the graph, while memory_get still
// returns it marked archived. Restoring brings every field back equal to before.
TEST_F(McpMemoryTools, AForgottenMemoryLeavesSearchListAndGraphAndComesBackWhole) {
  const std::string id = stored({{"content", "Backups run nightly to the garage disk"},
                                 {"type", "architecture"},
                                 {"project", "home"},
                                 {"importance", 7},
                                 {"tags", {"backup", "disk"}}});
  const std::string neighbour = stored({{"content", "The garage disk is a 4 TB drive"},
                                        {"type", "context"},
                                        {"project", "home"},
                                        {"tags", {"disk"}}});
  const store::Memory before = record(id);
  auto everywhere = [&](bool present) {
    SCOPED_TRACE(present ? "present" : "gone");
    EXPECT_EQ(ok("memory_search", {{"query", "backups garage"}}).find(id) != std::string::npos,
              present);
    EXPECT_EQ(ok("memory_list", json::object()).find(id) != std::string::npos, present);
    EXPECT_EQ(ok("memory_related", {{"id", neighbour}}).find(id) != std::string::npos, present);
    // The id is matched in quotes so it is found only as a whole JSON string in the graph reply.
    EXPECT_EQ(graph().find("\"" + id + "\"") != std::string::npos, present);
  };
  everywhere(true);
  ok("memory_forget", {{"id", id}});
  everywhere(false);
  EXPECT_NE(ok("memory_get", {{"id", id}}).find("archived"), std::string::npos);

  ok("memory_restore", {{"id", id}});
  everywhere(true);
  const store::Memory after = record(id);
  EXPECT_EQ(store::to_json(after), store::to_json(before));
  EXPECT_FALSE(after.archived);
}

TEST_F(McpMemoryTools, ListPagesCoverEveryMemoryOnceEvenWithinOneInstant) {
  {
    auto db = store->acquire().value();
    for (int i = 0; i < 7; ++i)
      ASSERT_TRUE(store::memories::insert(*db, {.content = "same instant " + std::to_string(i),
                                                .type = i % 2 ? "todo" : "note",
                                                .created_at = "2026-01-01T00:00:00.000Z"}));
  }
  auto walk = [&](const json& filter) {
    std::vector<std::string> seen;
    json args = filter;
    args["limit"] = 2;
    for (int page = 0; page < 10; ++page) {
      const std::string text = ok("memory_list", args);
      for (auto at = text.find("same instant "); at != std::string::npos;
           at = text.find("same instant ", at + 1))
        seen.push_back(text.substr(at + 13, 1));
      const auto c = text.find("cursor \"");
      if (c == std::string::npos) break;
      // The cursor is the text between `cursor "` (8 characters) and the last quote of the reply.
      // The walk stops when a page has no cursor, or after ten pages.
      args["cursor"] = text.substr(c + 8, text.rfind('"') - c - 8);
    }
    return seen;
  };
  EXPECT_EQ(walk(json::object()), (std::vector<std::string>{"6", "5", "4", "3", "2", "1", "0"}));
  EXPECT_EQ(walk({{"type", "todo"}}), (std::vector<std::string>{"5", "3", "1"}));
}

}  // namespace
}  // namespace vorlo::testing
