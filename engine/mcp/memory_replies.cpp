/*
 * Formats memories as text lines for the assistant and turns tool arguments into checked memory
 * ids and types, with each failure worded as a sentence the assistant can act on. memory_line and
 * memory_whole share one formatter, which differs only in how much of the date it shows and in the
 * archived mark. live_memory reads a memory and passes the outcome through found_live, so missing
 * and archived ids give the same sentences wherever tools use these checks. The schema helpers
 * build the JSON fragments that tool descriptions embed, and the id schema's length limit is the
 * same kMaxIdChars that memory_id enforces.
 */
#include "mcp/memory_replies.h"

#include "mcp/tools.h"
#include "memory/classify.h"
#include "memory/text.h"

namespace vorlo::mcp {
namespace {

// Builds the line in a fixed order: the bracketed id, then type, project if set, importance and
// date inside parentheses, then content and tags. With whole false, only the first 10 characters
// of created_at are kept.
std::string memory_text(const store::Memory& m, bool whole) {
  std::string line = "- [" + m.id + "] (" + m.type;
  if (!m.project.empty()) line += " · " + m.project;
  line += " · importance " + std::to_string(m.importance);
  if (!m.created_at.empty()) line += " · " + (whole ? m.created_at : m.created_at.substr(0, 10));
  if (whole && m.archived) line += " · archived";
  line += ") " + m.content;
  if (!m.tags.empty()) {
    line += " #";
    // The first tag's "#" is added before the loop, so only later tags get a separating " #",
    // giving "#a #b".
    for (std::size_t i = 0; i < m.tags.size(); ++i) line += (i ? " #" : "") + m.tags[i];
  }
  return line + "\n";
}

}  // namespace

std::string memory_line(const store::Memory& m) { return memory_text(m, false); }

std::string memory_whole(const store::Memory& m) { return memory_text(m, true); }

std::vector<std::string> ids_of(const std::vector<store::Memory>& memories) {
  std::vector<std::string> ids;
  ids.reserve(memories.size());
  for (const auto& m : memories) ids.push_back(m.id);
  return ids;
}

std::string memory_count(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " memory" : " memories");
}

Result<std::string> memory_id(const args::json& a, const char* key) {
  // Surrounding spaces are trimmed before the length check, so a padded id is measured by its own
  // characters, counted with args::length rather than size().
  auto id = memory::trim(TRY(args::text(a, key)));
  if (args::length(id) > kMaxIdChars)
    return fail("`" + std::string(key) + "` is too long to be a memory id.");
  return id;
}

std::string unknown_id(const std::string& id) {
  return "No memory has the id \"" + id +
         "\". Take ids from memory_search, memory_list or memory_whats_up.";
}

Result<void> found_live(store::memories::Found found, const std::string& id) {
  using store::memories::Found;
  if (found == Found::missing) return fail(unknown_id(id));
  if (found == Found::archived)
    return fail("Memory " + id +
                " is archived (forgotten). Bring it back with memory_restore first.");
  return {};
}

Result<store::Memory> live_memory(store::Db& db, const std::string& id) {
  auto found = store::memories::get(db, id);
  if (!found) return fail("The memory could not be read: " + found.error());
  using store::memories::Found;
  // A read that succeeds but returns no memory counts as missing, and an archived memory is
  // refused even though it exists, so a caller only ever receives a live memory.
  TRY(found_live(!*found              ? Found::missing
                 : (*found)->archived ? Found::archived
                                      : Found::live,
                 id));
  return std::move(**found);
}

Result<std::string> memory_type(const args::json& a, const char* key) {
  auto text = TRY(args::optional_text(a, key));
  // An absent or empty value passes through as an empty string, which means no type was given.
  if (text.empty()) return text;
  auto known = memory::known_type(text);
  if (!known) {
    std::string types;
    // The error lists every accepted type from kMemoryTypes, separated by commas.
    for (const auto& t : kMemoryTypes) types += (types.empty() ? "" : ", ") + t;
    return fail("`" + std::string(key) + "` must be one of: " + types + ".");
  }
  return *known;
}

args::json type_argument(const char* description) {
  return {{"type", "string"}, {"enum", kMemoryTypes}, {"description", description}};
}

args::json id_argument(const char* description) {
  return {{"type", "string"},
          {"minLength", 1},
          {"maxLength", kMaxIdChars},
          {"description", description}};
}

args::json strict_object(args::json properties, const std::vector<std::string>& required) {
  args::json schema = {
      {"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  // required is set only when it has entries, so an empty list leaves the key out of the schema.
  if (!required.empty()) schema["required"] = required;
  return schema;
}

}  // namespace vorlo::mcp
