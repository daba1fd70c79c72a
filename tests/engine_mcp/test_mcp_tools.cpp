// The MCP tools on a real store: what they answer, what they refuse, what they record.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "mcp/tools.h"
#include "serve/schema_modules.h"
#include "store/activity.h"
#include "store/settings.h"
#include "support/temp_dir.h"

using vorlo::testing::TempDir;

namespace vorlo::mcp {
namespace {

// Builds a minimal plan with one phase holding one step, for project acme. A plan created from it
// is still a draft, which is why the whats_up test expects "draft" and the refusal test expects
// plan_not_active.
json one_step_plan(const std::string& goal) {
  json plan = json::parse(
      R"({"project": "acme", "phases": [{"title": "Prep", "steps": [{"title": "Changelog"}]}]})");
  plan["goal"] = goal;
  return plan;
}

class McpTools : public ::testing::Test {
 protected:
  // Finds a tool by name in all_tools and calls it as the fixture's caller. An unknown name gives
  // a failure rather than a crash.
  Result<std::string> call(const std::string& name, const json& args) {
    for (const auto& tool : tools)
      if (tool.name == name) return tool.call(args, caller);
    return fail("no tool " + name);
  }
  // A refusal records a test failure and then yields an empty string, so the caller's later checks
  // fail instead of crashing.
  std::string ok(const std::string& name, const json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r) << name << ": " << r.error();
    return r.value_or("");
  }
  store::Db& db() { return *lease; }
  // Reads every activity event after cursor "0". A failed read gives an empty list.
  std::vector<store::activity::Event> activity() {
    auto page = store::activity::after(db(), "0");
    return page ? page->events : std::vector<store::activity::Event>{};
  }

  TempDir dir;
  // The tools reach the store through this lazy handle on dir. The fixture also opens its own
  // Store on the same directory, so tests can read and change settings and rows directly.
  LazyStore lazy{dir.path(), serve::schema_modules()};
  std::vector<Tool> tools = all_tools(lazy);
  Caller caller{"claude"};
  std::shared_ptr<store::Store> store = *store::Store::open(dir.path(), serve::schema_modules(), 1);
  // The lease stays held for the whole test, and db() hands it out.
  store::Store::Lease lease = store->acquire().value();
};

TEST_F(McpTools, SearchIsBoundedByTheRecallLevel) {
  for (int i = 0; i < 12; ++i)
    ok("memory_store", {{"content", "deploy step " + std::to_string(i)}, {"type", "note"}});
  // With retrieval at "light", the search returns 3 memories, even though 12 match and 50 were
  // asked for.
  ASSERT_TRUE(store::settings::set(db(), store::settings::kRetrieval, "light"));
  std::string found = ok("memory_search", {{"query", "deploy"}, {"limit", 50}});
  // rfind at position 0 checks that the text begins with the count.
  EXPECT_EQ(found.rfind("3 memories", 0), 0u) << found;

  auto events = activity();
  // 12 store events, plus one recall event for the search.
  ASSERT_EQ(events.size(), 13u);
  EXPECT_EQ(events.front().kind, "store");
  EXPECT_EQ(events.back().kind, "recall");
  EXPECT_EQ(events.back().ids.size(), 3u);
  // The recall event lists the ids of the returned memories, and the first of them appears in the
  // text.
  EXPECT_NE(found.find(events.back().ids[0]), std::string::npos);
}

TEST_F(McpTools, WhatsUpShowsRecentImportantAndOpenPlans) {
  ok("memory_store",
     {{"content", "Never deploy on Friday"}, {"type", "preference"}, {"importance", 9}});
  for (int i = 0; i < 8; ++i)
    ok("memory_store", {{"content", "note " + std::to_string(i)}, {"type", "note"}});
  ok("plan_create", one_step_plan("Release 2"));
  // Save mode is changed after the writes, and the whats_up text must report the new value.
  ASSERT_TRUE(store::settings::set(db(), store::settings::kSaveMode, "ask"));

  std::string up = ok("memory_whats_up", json::object());
  EXPECT_NE(up.find("Save mode: ask"), std::string::npos);
  EXPECT_NE(up.find("Important memories:\n- ["), std::string::npos);
  EXPECT_NE(up.find("Never deploy on Friday"), std::string::npos);
  EXPECT_NE(up.find("Release 2 (acme): draft"), std::string::npos);
  EXPECT_EQ(activity().back().kind, "recall");
  // Nine ids, as many as the memories stored above.
  EXPECT_EQ(activity().back().ids.size(), 9u);
}

// A row an outside tool wrote with bytes that are not UTF-8 reads as text with U+FFFD.
TEST_F(McpTools, StoredTextThatIsNotUtf8IsRepaired) {
  ok("memory_store", {{"content", "alpha bravo"}, {"project", "echo"}, {"tags", {"delta"}}});
  // Rewrites the content and project of every row with byte strings cast to TEXT, going around the
  // tools' own checks.
  ASSERT_TRUE(
      db().exec("UPDATE memories SET content = CAST(X'616C70686120FF20627261766F' AS TEXT),"
                " project = CAST(X'6563686FC3' AS TEXT)"));
  for (const char* tool : {"memory_search", "memory_whats_up"}) {
    SCOPED_TRACE(tool);
    std::string text = ok(tool, {{"query", "bravo"}});
    // Both tools must return valid UTF-8 text, with the invalid bytes shown as U+FFFD in the
    // content and in the project.
    EXPECT_TRUE(utf8::is_valid(text)) << text;
    EXPECT_NE(text.find("alpha \xEF\xBF\xBD bravo"), std::string::npos) << text;
    EXPECT_NE(text.find("echo\xEF\xBF\xBD"), std::string::npos) << text;
  }
}

TEST_F(McpTools, PlanToolsExplainTheirRefusals) {
  auto bad = call("plan_create", {{"goal", "g"}, {"project", "p"}, {"phases", json::array()}});
  // Refusal texts are compared whole.
  EXPECT_EQ(bad.error(), "`phases` must be a non-empty list.");
  auto missing = call("plan_next_step", {{"plan_id", "plan-none"}});
  // A refusal ends with its fault code in parentheses.
  EXPECT_EQ(missing.error(), "No plan has this id. (not_found)");

  std::string made = ok("plan_create", one_step_plan("g"));
  // Takes the 21 characters starting at the first "plan-" in the reply as the new plan's id.
  const std::string id = made.substr(made.find("plan-"), 21);
  // The plan is still a draft, so closing a step and proposing an amendment are both refused with
  // plan_not_active.
  auto early = call(
      "plan_close_step",
      {{"plan_id", id}, {"step_id", "step-1"}, {"deliverable", "d"}, {"proofs", json::array()}});
  EXPECT_NE(early.error().find("(plan_not_active)"), std::string::npos);
  auto amend = call("plan_propose_amendment",
                    {{"plan_id", id},
                     {"justification", "j"},
                     {"operations", json::parse(R"([{"op": "remove", "step_id": "step-1"}])")}});
  EXPECT_NE(amend.error().find("(plan_not_active)"), std::string::npos);
}

}  // namespace
}  // namespace vorlo::mcp
