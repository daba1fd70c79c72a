// memory_duplicates: the duplicates the daily upkeep recorded (nothing is merged or deleted).
#include "mcp/duplicate_lines.h"
#include "mcp/tool_args.h"
#include "mcp/tools.h"
#include "store/memory_duplicates.h"

namespace vorlo::mcp {
namespace {

// The same limits appear in the input schema below, so the argument check and the advertised
// maximum agree.
constexpr int kDefaultGroups = 20;
constexpr int kMaxGroups = 100;

Result<std::string> duplicates(LazyStore& lazy, const json& a) {
  // Any key other than project and limit is rejected before the store is opened.
  for (const auto& [key, value] : a.items())
    if (key != "project" && key != "limit") return fail("Unknown argument `" + key + "`.");
  const auto project = TRY(args::optional_text(a, "project"));
  // A limit outside 1 to 100 fails through TRY. An absent limit becomes 20.
  const auto limit = TRY(args::integer(a, "limit", 1, kMaxGroups)).value_or(kDefaultGroups);
  auto db = TRY(lazy.connection());
  // The summary counts all recorded groups, while `groups` returns at most `limit` of them.
  // duplicate_lines uses the difference to say how many were left out.
  auto summary = store::duplicates::summary(*db, project);
  if (!summary) return fail("The memory could not be read: " + summary.error());
  auto groups = store::duplicates::groups(*db, project, limit);
  if (!groups) return fail("The memory could not be read: " + groups.error());
  // When no group comes back, the reply names the project only if one was given.
  if (groups->empty())
    return std::string("No duplicates recorded") + (project.empty() ? "" : " in " + project) + ".";
  return duplicate_lines(*summary, *groups);
}

}  // namespace

// The lambda holds `lazy` by reference, so the LazyStore must outlive the returned tools.
std::vector<Tool> duplicate_tools(LazyStore& lazy) {
  return {{"memory_duplicates",
           "List the memories the daily upkeep recorded as duplicates of an older one (the same "
           "text once case, accents, spacing, punctuation and articles are set aside). Nothing "
           "is merged or deleted; the user decides.",
           {{"type", "object"},
            {"properties",
             {{"project", {{"type", "string"}, {"description", "Only this project (optional)."}}},
              {"limit",
               {{"type", "integer"},
                {"minimum", 1},
                {"maximum", kMaxGroups},
                {"description", "At most this many groups (20 when not given)."}}}}},
            {"additionalProperties", false}},
           [&lazy](const json& a, const Caller&) { return duplicates(lazy, a); }}};
}

}  // namespace vorlo::mcp
