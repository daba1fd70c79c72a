// memory_list, memory_projects, memory_related: an assistant browses the memory when it has
// no words to search for.
#include <charconv>

#include "mcp/memory_replies.h"
#include "mcp/tools.h"
#include "memory/related.h"
#include "store/activity.h"
#include "store/memory_pages.h"

namespace vorlo::mcp {
namespace {

using store::Memory;
namespace memories = store::memories;

// The list and related limits are also placed in the schemas through limit_argument, so the
// advertised ranges match the checks.
constexpr int kDefaultListLimit = 20;
constexpr int kMaxListLimit = 100;
constexpr int kDefaultRelatedLimit = 10;
constexpr int kMaxRelatedLimit = 50;
constexpr std::size_t kMaxCursorChars = 200;

// A place in the list as text: the record's row, a colon, its date.
std::string cursor_text(const memories::PagePlace& place) {
  // Row 42 gives "42:" followed by the record's created_at text. cursor_of splits it again at the
  // first colon.
  return std::to_string(place.seq) + ":" + place.created_at;
}

// Splits at the first colon, so colons inside created_at stay in the date part. "42:x" gives seq
// 42 with created_at "x". "abc:x", ":x", text with no colon, or text longer than 200 characters
// all fail. The date part is not checked here.
Result<std::optional<memories::PagePlace>> cursor_of(const json& a) {
  const auto text = TRY(args::optional_text(a, "cursor"));
  if (text.empty()) return std::optional<memories::PagePlace>();
  memories::PagePlace place;
  const auto colon = text.find(':');
  // With no colon, end is set to the start so from_chars reads nothing; the colon test rejects the
  // text anyway.
  const auto end = text.data() + (colon == std::string::npos ? 0 : colon);
  const auto read = std::from_chars(text.data(), end, place.seq);
  if (colon == std::string::npos || colon == 0 || read.ptr != end || read.ec != std::errc() ||
      args::length(text) > kMaxCursorChars)
    return fail("`cursor` is not one memory_list gave; leave it out to start from the newest.");
  place.created_at = text.substr(colon + 1);
  return std::optional<memories::PagePlace>(std::move(place));
}

// Builds the scope suffix of the replies. Project "home" with no type gives ` in project "home"`,
// and no filters give "".
std::string filters(const std::string& project, const std::string& type) {
  std::string out;
  if (!project.empty()) out += " in project \"" + project + "\"";
  if (!type.empty()) out += " of type " + type;
  return out;
}

Result<std::string> list(LazyStore& lazy, const json& a) {
  // args::only rejects any key not in this list before the store is opened.
  TRY(args::only(a, {"project", "type", "limit", "cursor"}));
  memories::PageQuery q;
  q.project = TRY(args::optional_text(a, "project"));
  q.type = TRY(memory_type(a, "type"));
  q.limit = TRY(args::integer(a, "limit", 1, kMaxListLimit)).value_or(kDefaultListLimit);
  q.after = TRY(cursor_of(a));
  auto db = TRY(lazy.connection());
  auto page = memories::page(*db, q);
  if (!page) return fail("The memory could not be read: " + page.error());
  const std::string scope = filters(q.project, q.type);
  // A cursor that leads past the last memory gets "No older memory", so the assistant can tell the
  // end of the list from an empty memory.
  if (page->memories.empty())
    return std::string(q.after ? "No older memory" : "No memory") + scope + ".";
  (void)store::activity::record(*db, store::activity::kRecall, ids_of(page->memories));
  std::string out = memory_count(page->memories.size()) + scope +
                    (q.after ? ", older than the previous page:\n" : ", newest first:\n");
  for (const auto& m : page->memories) out += memory_line(m);
  // A next place is returned only when more memories follow. Its cursor text is the one cursor_of
  // accepts on the next call.
  if (page->next)
    out += "\nOlder memories follow: call memory_list with the same filters and cursor \"" +
           cursor_text(*page->next) + "\".";
  return out;
}

Result<std::string> projects(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {}));
  auto db = TRY(lazy.connection());
  auto named = memories::projects(*db);
  if (!named) return fail("The memory could not be read: " + named.error());
  auto counts = memories::counts(*db);
  if (!counts) return fail("The memory could not be read: " + counts.error());
  // Memories without a project are the total minus the sum of the per-project counts. For example,
  // total 7 with projects summing to 5 leaves 2.
  int64_t in_projects = 0;
  std::string out = std::to_string(named->size()) +
                    (named->size() == 1 ? " project" : " projects") + ", largest first:\n";
  for (const auto& p : *named) {
    out += "- " + p.name + ": " + memory_count(static_cast<std::size_t>(p.count)) + "\n";
    in_projects += p.count;
  }
  // With no project, the header is replaced, but the line for memories without a project can still
  // be appended after it.
  if (named->empty()) out = "No project yet.\n";
  if (counts->total > in_projects)
    out += memory_count(static_cast<std::size_t>(counts->total - in_projects)) +
           " without a project.\n";
  return out;
}

Result<std::string> related(LazyStore& lazy, const json& a) {
  TRY(args::only(a, {"id", "project", "type", "limit"}));
  const auto id = TRY(memory_id(a, "id"));
  memory::RelatedQuery q;
  q.project = TRY(args::optional_text(a, "project"));
  q.type = TRY(memory_type(a, "type"));
  q.limit = TRY(args::integer(a, "limit", 1, kMaxRelatedLimit)).value_or(kDefaultRelatedLimit);
  auto db = TRY(lazy.connection());
  // live_memory ends the call through TRY before the graph is read for links.
  const Memory memory = TRY(live_memory(*db, id));
  auto linked = memory::related_memories(*db, memory, q);
  if (!linked) return fail("The memory could not be read: " + linked.error());
  const std::string scope = filters(q.project, q.type);
  // The id is repeated in the reply even when nothing is linked.
  if (linked->empty()) return "No memory" + scope + " is linked to memory " + id + ".";
  (void)store::activity::record(*db, store::activity::kRecall, ids_of(*linked));
  std::string out =
      memory_count(linked->size()) + scope + " linked to memory " + id + ", closest first:\n";
  for (const auto& m : *linked) out += memory_line(m);
  return out;
}

json project_filter() {
  return {{"type", "string"},
          {"maxLength", kMaxProjectChars},
          {"description", "Only this project (optional)."}};
}

json limit_argument(int max, int fallback) {
  return {{"type", "integer"},
          {"minimum", 1},
          {"maximum", max},
          {"description",
           "At most this many memories (" + std::to_string(fallback) + " when not given)."}};
}

}  // namespace

// Each lambda holds `lazy` by reference, so the LazyStore must outlive the returned tools.
std::vector<Tool> memory_browse_tools(LazyStore& lazy) {
  return {
      {"memory_list",
       "List the user's newest memories, a page at a time, of one project or type if asked: to "
       "browse what Vorlo holds when there are no words to search for (to find memories about "
       "something, use memory_search). Each reply that has more ends with the cursor of the "
       "next page.",
       strict_object(
           {{"project", project_filter()},
            {"type", type_argument("Only memories of this type (optional).")},
            {"limit", limit_argument(kMaxListLimit, kDefaultListLimit)},
            {"cursor",
             {{"type", "string"},
              {"maxLength", kMaxCursorChars},
              {"description", "The cursor the previous page ended with, to get the next one."}}}},
           {}),
       [&lazy](const json& a, const Caller&) { return list(lazy, a); }},
      {"memory_projects",
       "The user's projects, each with how many memories it holds, largest first: to learn the "
       "project names to give memory_list, memory_search or memory_store.",
       strict_object(json::object(), {}),
       [&lazy](const json& a, const Caller&) { return projects(lazy, a); }},
      {"memory_related",
       "The memories linked to one in the user's memory graph (shared tags, close subjects): to "
       "gather the context around a memory that memory_search or memory_get returned.",
       strict_object({{"id", id_argument("The memory's id.")},
                      {"project", project_filter()},
                      {"type", type_argument("Only memories of this type (optional).")},
                      {"limit", limit_argument(kMaxRelatedLimit, kDefaultRelatedLimit)}},
                     {"id"}),
       [&lazy](const json& a, const Caller&) { return related(lazy, a); }},
  };
}

}  // namespace vorlo::mcp
