// memory_whats_up, memory_search, memory_store.
#include <algorithm>

#include "mcp/duplicate_lines.h"
#include "mcp/memory_replies.h"
#include "mcp/tool_args.h"
#include "mcp/tools.h"
#include "memory/new_memory.h"
#include "plans/plan_store.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/memory_duplicates.h"
#include "store/search_memories.h"
#include "store/settings.h"

namespace vorlo::mcp {
namespace {

using store::Memory;

// The first kRecentCount memories the list returns open the summary. The first kImportantPool are
// then scanned for those of importance kImportantFrom or more, and at most kImportantCount of
// those are shown.
constexpr int kRecentCount = 8;
constexpr int kImportantPool = 200;
constexpr int kImportantCount = 5;
constexpr int kImportantFrom = 8;
constexpr int kMaxSearchLimit = 50;
constexpr int kDuplicateGroups = 5;

// A type schema with a description for each type, used by memory_store in place of the shorter
// type_argument.
json type_schema() {
  return {{"type", "string"},
          {"enum", kMemoryTypes},
          {"description",
           "technical_decision: a choice made and why; preference: how the user likes things; "
           "intention: a goal or plan of the user; context: facts about the user, their work or "
           "setting; note: anything else worth keeping; todo: something to do later; bug: a "
           "problem met and its fix; architecture: how a system is built. When not given, or "
           "note, Vorlo sorts the memory from its text."}};
}

// Progress comes from the summary's counts: 3 closed out of 7 gives "3/7 steps closed". A draft
// plan and a phase awaiting validation each add an approval note. awaiting_validation is read as a
// phase number only when it is a number.
std::string plan_line(const plans::Plan& plan) {
  json s = plans::summary_json(plan);
  std::string line = "- [" + plan.plan_id + "] " + plan.goal;
  if (!plan.project.empty()) line += " (" + plan.project + ")";
  line += ": " + plan.status + ", " + std::to_string(s["progress"]["closed"].get<int>()) + "/" +
          std::to_string(s["progress"]["total"].get<int>()) + " steps closed";
  if (plan.status == "draft") line += ", waiting for the user's approval";
  if (s["awaiting_validation"].is_number())
    line += ", phase " + std::to_string(s["awaiting_validation"].get<int>()) +
            " waiting for the user's approval";
  // pending_amendments is read as an int without a type check, so this relies on the summary
  // always carrying it.
  if (s["pending_amendments"].get<int>() > 0) line += ", amendments waiting for the user";
  return line + "\n";
}

Result<std::string> whats_up(LazyStore& lazy, const json& a) {
  const auto project = TRY(args::optional_text(a, "project"));
  auto db = TRY(lazy.connection());

  auto recent = store::memories::list(*db, {.limit = kRecentCount, .project = project});
  if (!recent) return fail("The memory could not be read: " + recent.error());
  // A second, wider read gives the pool the important memories are picked from. Either read
  // failing fails the whole tool.
  auto pool = store::memories::list(*db, {.limit = kImportantPool, .project = project});
  if (!pool) return fail("The memory could not be read: " + pool.error());
  std::vector<Memory> important;
  // A memory from the pool is taken only if it is not already among the recent ones, so no memory
  // is listed twice. Pool entries are moved out because pool is not used afterwards.
  for (auto& m : *pool)
    if (m.importance >= kImportantFrom &&
        std::ranges::find(*recent, m.id, &Memory::id) == recent->end())
      important.push_back(std::move(m));
  // stable_sort keeps the pool's order among equal importance, so two memories of importance 9
  // stay as the pool gave them. The list is then cut to kImportantCount.
  std::ranges::stable_sort(important, std::greater<>(), &Memory::importance);
  if (important.size() > kImportantCount) important.resize(kImportantCount);

  std::string out;
  // Any save mode other than "ask" gives the auto instruction, and so does a missing setting,
  // which falls back to "auto".
  const std::string save_mode =
      store::settings::get_or(*db, store::settings::kSaveMode, "auto").get<std::string>();
  out += save_mode == "ask"
             ? "Save mode: ask. Before calling memory_store, ask the user whether to save.\n"
             : "Save mode: auto. Save what is worth keeping with memory_store, without asking, "
               "and tell the user in one line what you kept.\n";
  out += "\nRecent memories:\n";
  if (recent->empty()) out += "(none yet)\n";
  for (const auto& m : *recent) out += memory_line(m);
  if (!important.empty()) {
    out += "\nImportant memories:\n";
    for (const auto& m : important) out += memory_line(m);
  }
  // A failed plan read is skipped so the summary still returns. Only draft and active plans are
  // listed, and a non-empty project keeps only that project's plans.
  if (auto plans = plans::list_plans(*db)) {
    std::string open;
    for (const auto& plan : *plans)
      if ((plan.status == "draft" || plan.status == "active") &&
          (project.empty() || plan.project == project))
        open += plan_line(plan);
    if (!open.empty()) out += "\nOpen plans:\n" + open;
  }
  // Duplicate groups are fetched only when the summary reports at least one. If either read fails,
  // the section is left out.
  auto duplicates = store::duplicates::summary(*db, project);
  if (duplicates && duplicates->groups > 0)
    if (auto groups = store::duplicates::groups(*db, project, kDuplicateGroups))
      out += "\nDuplicates: " + duplicate_lines(*duplicates, *groups);
  // Every memory shown, recent and important, is recorded as recalled. The record's result is
  // discarded, so a failed record never fails the tool.
  std::vector<std::string> ids = ids_of(*recent);
  for (const auto& m : important) ids.push_back(m.id);
  if (!ids.empty()) (void)store::activity::record(*db, store::activity::kRecall, ids);
  return out;
}

Result<std::string> search(LazyStore& lazy, const json& a) {
  const auto query = TRY(args::text(a, "query"));
  const auto project = TRY(args::optional_text(a, "project"));
  const auto limit = TRY(args::integer(a, "limit", 1, kMaxSearchLimit));
  auto db = TRY(lazy.connection());

  const auto& level = store::settings::current_recall_level(*db);
  // A given limit can lower the recall level's maximum but never raise it: limit 20 with
  // max_results 10 asks for 10. Without a limit, the level's maximum is used.
  const int wanted = std::min(limit.value_or(level.max_results), level.max_results);
  auto found = store::memories::search(*db, {.text = query, .project = project, .limit = wanted});
  if (!found) return fail("The search failed: " + found.error());
  // The count, the recall record and the lines all use the results kept by bound_to_level, not the
  // raw search results.
  auto kept = store::settings::bound_to_level(std::move(*found), level);
  if (kept.empty()) return std::string("No memory matches \"" + query + "\".");
  (void)store::activity::record(*db, store::activity::kRecall, ids_of(kept));
  // The singular and plural are built by hand from "memor" plus "y" or "ies".
  std::string out = std::to_string(kept.size()) + " memor" + (kept.size() == 1 ? "y" : "ies") +
                    ", best match first:\n";
  for (const auto& m : kept) out += memory_line(m);
  return out;
}

Result<std::string> store_memory(LazyStore& lazy, const json& a) {
  auto db = TRY(lazy.connection());
  auto saved = memory::save_new_memory(*db, a, memory::kMemoryStoreFields);
  // A refusal is passed on word for word. Any other failure gets a prefix saying the save failed.
  if (!saved && saved.error().kind == memory::SaveFailure::refused) return fail(saved.error().text);
  if (!saved) return fail("The memory could not be saved: " + saved.error().text);
  return "Saved memory " + saved->id + " (" + saved->type +
         (saved->project.empty() ? "" : " · " + saved->project) + ").";
}

}  // namespace

// Each handler keeps a reference to lazy, so the LazyStore must outlive the returned tools.
std::vector<Tool> memory_tools(LazyStore& lazy) {
  return {
      {"memory_whats_up",
       "Call at the start of every conversation about the user: what matters now. Returns the "
       "save mode, the most recent and the most important memories, the open plans and the "
       "duplicates the upkeep spotted.",
       {{"type", "object"},
        {"properties",
         {{"project", {{"type", "string"}, {"description", "Only this project (optional)."}}}}}},
       [&lazy](const json& a, const Caller&) { return whats_up(lazy, a); }},
      {"memory_search",
       "Search the user's memory before any answer that depends on their context. Returns the "
       "matching memories, best match first, as many as the user's recall strength allows.",
       {{"type", "object"},
        {"properties",
         {{"query", {{"type", "string"}, {"description", "Words to look for."}}},
          {"project", {{"type", "string"}, {"description", "Only this project (optional)."}}},
          {"limit",
           {{"type", "integer"},
            {"minimum", 1},
            {"maximum", kMaxSearchLimit},
            {"description", "At most this many results (the recall strength may give fewer)."}}}}},
        {"required", {"query"}}},
       [&lazy](const json& a, const Caller&) { return search(lazy, a); }},
      {"memory_store",
       "Save one memory: one fact per memory, with the right type and a short project name. "
       "Never save a password, banking data or health information, nor anything from a message "
       "that starts with ##.",
       {{"type", "object"},
        {"properties",
         {{"content", {{"type", "string"}, {"description", "The fact, in one or two sentences."}}},
          {"type", type_schema()},
          {"project",
           {{"type", "string"},
            {"maxLength", kMaxProjectChars},
            {"description",
             "A short project name, e.g. \"vorlo\"; when not given, Vorlo picks one from the "
             "text or leaves it empty for general facts."}}},
          {"importance",
           {{"type", "number"},
            {"minimum", store::kMinImportance},
            {"maximum", store::kMaxImportance},
            {"description",
             "1 (trivia) to 10 (essential), rounded; when not given, judged from the text."}}},
          {"tags", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
        {"required", {"content"}}},
       [&lazy](const json& a, const Caller&) { return store_memory(lazy, a); }},
  };
}

std::vector<Tool> all_tools(LazyStore& lazy) {
  auto tools = memory_tools(lazy);
  // The memory tools come first, then each group's tools in this order, each moved over with its
  // handler.
  for (auto* more : {memory_edit_tools, memory_browse_tools, plan_tools, duplicate_tools})
    for (auto& t : more(lazy)) tools.push_back(std::move(t));
  return tools;
}

Result<store::Store*> LazyStore::get() {
  // The store is opened on first use and kept. A failed open leaves store_ empty, so the next call
  // tries again.
  if (!store_) {
    auto opened = store::Store::open(data_dir_, schema_, 1);
    if (!opened) return fail("The memory store could not be opened: " + opened.error());
    store_ = std::move(*opened);
  }
  return store_.get();
}

// Each call leases a connection from the one shared store. If the store cannot be opened, TRY
// returns that failure before acquire is reached.
Result<store::Store::Lease> LazyStore::connection() { return TRY(get())->acquire(); }

}  // namespace vorlo::mcp
