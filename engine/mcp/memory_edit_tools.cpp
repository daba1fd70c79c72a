// memory_get, memory_update, memory_forget, memory_restore: an assistant reads memories whole
// by id, corrects them, archives them and brings them back.
#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "mcp/memory_replies.h"
#include "mcp/tools.h"
#include "memory/text.h"
#include "store/activity.h"
#include "store/memory_edit.h"

namespace vorlo::mcp {
namespace {

using store::Memory;
namespace memories = store::memories;

// These limits are repeated in the schemas of memory_get and memory_update, so the checks and the
// advertised bounds agree.
constexpr std::size_t kMaxGetIds = 50;
constexpr std::size_t kMaxTags = 20;
constexpr std::size_t kMaxTagChars = 100;

// An absent key and a JSON null both count as not given. {"project": null} therefore leaves the
// project unchanged rather than clearing it.
const json* given(const json& a, const char* key) {
  auto it = a.find(key);
  return it == a.end() || it->is_null() ? nullptr : &*it;
}

// Puts `id` first, then the entries of `ids`, keeping each id once in first-seen order. id "a"
// with ids ["b","a","b"] gives a, b.
Result<std::vector<std::string>> wanted_ids(const json& a) {
  std::vector<std::string> ids;
  if (given(a, "id")) ids.push_back(TRY(memory_id(a, "id")));
  if (given(a, "ids")) {
    auto listed = TRY(args::texts(a, "ids"));
    // The limit of 50 is checked before duplicates are removed.
    if (listed.empty() || listed.size() > kMaxGetIds)
      return fail("`ids` must list 1 to " + std::to_string(kMaxGetIds) + " memory ids.");
    for (std::size_t i = 0; i < listed.size(); ++i) {
      // Each entry is wrapped in an object so memory_id can check it like a lone id, and its error
      // names the entry from 1.
      json one = {{"id", listed[i]}};
      auto id = memory_id(one, "id");
      if (!id) return fail("`ids` entry " + std::to_string(i + 1) + ": " + id.error());
      if (std::ranges::find(ids, *id) == ids.end()) ids.push_back(std::move(*id));
    }
  }
  if (ids.empty()) return fail("Give the `id` of a memory, or `ids`, a list of them.");
  return ids;
}

Result<std::string> get(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {"id", "ids"}));
  const auto ids = TRY(wanted_ids(a));
  auto db = TRY(lazy.connection());
  std::vector<Memory> found;
  std::string missing;
  for (const auto& id : ids) {
    auto m = memories::get(*db, id);
    // A read error stops the whole call. An unknown id only goes onto the missing list.
    if (!m) return fail("The memory could not be read: " + m.error());
    if (*m)
      found.push_back(std::move(**m));
    else
      missing += unknown_id(id) + "\n";
  }
  std::string out;
  if (!found.empty()) {
    (void)store::activity::record(*db, store::activity::kRecall, ids_of(found));
    out = memory_count(found.size()) + ":\n";
    for (const auto& m : found) out += memory_whole(m);
  }
  // If any id is missing, the call is a tool error, but its text still carries the memories that
  // were found.
  if (!missing.empty()) return fail(missing + (out.empty() ? "" : "\nFound " + out));
  return out;
}

// The fields memory_update changes, read as memory_store reads them.
Result<memories::Changes> changes_of(const json& a) {
  // Every field is optional, and only the given ones are set. Content is trimmed, must not be
  // empty and is measured in UTF-8 characters. A project that is empty after trimming is allowed.
  memories::Changes c;
  if (const json* content = given(a, "content")) {
    if (!content->is_string()) return fail("`content` must be a text.");
    c.content = memory::trim(content->get_ref<const std::string&>());
    if (c.content->empty())
      return fail("`content` is empty. To forget a memory, use memory_forget.");
    if (utf8::length(*c.content) > memory::kMaxContentChars)
      return fail("`content` is over 10,000 characters: one fact per memory.");
  }
  if (given(a, "type")) c.type = TRY(memory_type(a, "type"));
  if (const json* project = given(a, "project")) {
    if (!project->is_string()) return fail("`project` must be a text.");
    c.project = memory::trim(project->get_ref<const std::string&>());
    if (utf8::length(*c.project) > kMaxProjectChars)
      return fail("`project` is a short name (80 characters at most).");
  }
  if (const json* importance = given(a, "importance")) {
    // A non-number becomes 0, which is below the minimum and fails with the same message. Accepted
    // values are rounded half away from zero, so 7.5 becomes 8.
    const double v = importance->is_number() ? importance->get<double>() : 0;
    if (!(v >= store::kMinImportance && v <= store::kMaxImportance))
      return fail("`importance` must be a number from 1 to 10.");
    c.importance = static_cast<int>(std::lround(v));
  }
  if (given(a, "tags")) {
    std::vector<std::string> tags;
    for (const auto& t : TRY(args::texts(a, "tags"))) {
      auto tag = memory::trim(t);
      if (utf8::length(tag) > kMaxTagChars)
        return fail("A tag is at most " + std::to_string(kMaxTagChars) + " characters.");
      // Tags are trimmed, empty ones are dropped and repeats keep their first place. The length
      // check runs on each tag before that.
      if (!tag.empty() && std::ranges::find(tags, tag) == tags.end()) tags.push_back(tag);
    }
    // The count is checked after duplicates are dropped, so 25 entries with 10 repeats still pass.
    if (tags.size() > kMaxTags)
      return fail("A memory has at most " + std::to_string(kMaxTags) + " tags.");
    c.tags = std::move(tags);
  }
  if (!c.content && !c.type && !c.project && !c.importance && !c.tags)
    return fail("Give at least one of `content`, `type`, `project`, `tags` or `importance`.");
  return c;
}

// Runs a change and records it as a "store" event in the same transaction.
template <class Change>
Result<memories::Edit> recorded(store::Db& db, const std::string& id, Change change) {
  // `edit` is filled inside the write callback and returned only after the write succeeded. The
  // store event is recorded only when the change really altered the memory.
  memories::Edit edit;
  auto written = db.write([&]() -> Result<void> {
    edit = TRY(change());
    if (edit.changed) TRY(store::activity::record(db, store::activity::kStore, {id}));
    return {};
  });
  if (!written) return fail("The memory could not be changed: " + written.error());
  return edit;
}

Result<std::string> update(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {"id", "content", "type", "project", "tags", "importance"}));
  const auto id = TRY(memory_id(a, "id"));
  const auto changes = TRY(changes_of(a));
  auto db = TRY(lazy.connection());
  auto edit = TRY(recorded(*db, id, [&] { return memories::update(*db, id, changes); }));
  // Whether the id exists is known only from edit.found, after the transaction has run.
  TRY(found_live(edit.found, id));
  // An update that changes nothing is still a success, with a note and the memory's line.
  if (!edit.changed)
    return "Memory " + id + " already says this; nothing changed.\n" + memory_line(edit.memory);
  return "Updated memory " + id + ":\n" + memory_line(edit.memory);
}

Result<std::string> forget(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {"id"}));
  const auto id = TRY(memory_id(a, "id"));
  auto db = TRY(lazy.connection());
  auto edit = TRY(recorded(*db, id, [&] { return memories::set_archived(*db, id, true); }));
  // A missing id is a tool error. Forgetting a memory that is already archived is also an error,
  // unlike an update that changes nothing.
  if (edit.found == memories::Found::missing) return fail(unknown_id(id));
  if (!edit.changed)
    return fail("Memory " + id +
                " is already forgotten (archived); memory_restore brings it back.");
  return "Forgot memory " + id +
         ": it no longer appears in search, memory_list or the graph. memory_restore brings it "
         "back; the user can delete it for good from the Vorlo dashboard.\n" +
         memory_line(edit.memory);
}

Result<std::string> restore(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {"id"}));
  const auto id = TRY(memory_id(a, "id"));
  auto db = TRY(lazy.connection());
  auto edit = TRY(recorded(*db, id, [&] { return memories::set_archived(*db, id, false); }));
  if (edit.found == memories::Found::missing) return fail(unknown_id(id));
  // Restoring a memory that is not archived is a tool error, mirroring forget.
  if (!edit.changed) return fail("Memory " + id + " is not archived: there is nothing to restore.");
  return "Restored memory " + id + ":\n" + memory_line(edit.memory);
}

}  // namespace

std::vector<Tool> memory_edit_tools(LazyStore& lazy) {
  // One id schema is shared by all four tools; memory_get's `ids` items use a shorter description.
  const json id =
      id_argument("The memory's id, as memory_search, memory_list or memory_get show it.");
  return {
      {"memory_get",
       "Read memories whole by id: their full text, type, project, importance, tags, date and "
       "time, and whether they are archived. Use it to read a memory before changing it with "
       "memory_update, or to read in full what another tool listed.",
       strict_object({{"id", id},
                      {"ids",
                       {{"type", "array"},
                        {"items", id_argument("A memory's id.")},
                        {"minItems", 1},
                        {"maxItems", kMaxGetIds},
                        {"description", "Several memories at once, in place of id."}}}},
                     {}),
       [&lazy](const json& a, const Caller&) { return get(lazy, a); }},
      {"memory_update",
       "Correct a memory when the user says it is wrong or out of date (\"I moved to Nantes\"): "
       "change its content, type, project, tags or importance instead of storing a second memory "
       "beside the wrong one. Give only what changes; the id and the date stay, and search finds "
       "the memory by its new words at once. Never put a password, banking data or health "
       "information in a memory, nor anything from a message that starts with ##.",
       strict_object(
           {{"id", id},
            {"content",
             {{"type", "string"},
              {"minLength", 1},
              {"maxLength", memory::kMaxContentChars},
              {"description", "The corrected fact, whole, in one or two sentences."}}},
            {"type", type_argument("The memory's new type.")},
            {"project",
             {{"type", "string"},
              {"maxLength", kMaxProjectChars},
              {"description", "The new short project name; empty for a general fact."}}},
            {"tags",
             {{"type", "array"},
              {"items", {{"type", "string"}, {"maxLength", kMaxTagChars}}},
              {"maxItems", kMaxTags},
              {"description", "The memory's tags, all of them: they replace its current tags."}}},
            {"importance",
             {{"type", "number"},
              {"minimum", store::kMinImportance},
              {"maximum", store::kMaxImportance},
              {"description", "1 (trivia) to 10 (essential), rounded."}}}},
           {"id"}),
       [&lazy](const json& a, const Caller&) { return update(lazy, a); }},
      {"memory_forget",
       "Forget a memory when the user asks you to, or when it is wrong and not worth correcting: "
       "it is archived, so it leaves search, memory_list and the graph, and memory_restore brings "
       "it back whole. Only the user deletes a memory for good, from the Vorlo dashboard. To fix "
       "a memory, use memory_update instead.",
       strict_object({{"id", id}}, {"id"}),
       [&lazy](const json& a, const Caller&) { return forget(lazy, a); }},
      {"memory_restore",
       "Bring back a memory that was forgotten (archived), whether by an assistant, the user or "
       "Vorlo's nightly upkeep: it returns to search, memory_list and the graph as it was.",
       strict_object({{"id", id}}, {"id"}),
       [&lazy](const json& a, const Caller&) { return restore(lazy, a); }},
  };
}

}  // namespace vorlo::mcp
