#pragma once
// What the memory tools share: how a memory reads for the assistant, and the look-up of the
// memory a tool names, whose failure is a text the assistant can act on.
#include <string>
#include <vector>

#include "base/result.h"
#include "mcp/tool_args.h"
#include "store/db.h"
#include "store/memories.h"
#include "store/memory_edit.h"

namespace vorlo::mcp {

// Ids are shown in brackets and given back as they are; imported ones may be long.
inline constexpr std::size_t kMaxIdChars = 1000;

// One line: [id] (type · project · importance · day) content #tags.
std::string memory_line(const store::Memory& m);
// The same with the full date and time, and a mark when the memory is archived.
std::string memory_whole(const store::Memory& m);
std::vector<std::string> ids_of(const std::vector<store::Memory>& memories);
// The type under `key`, one of kMemoryTypes in any case; empty when not given.
Result<std::string> memory_type(const args::json& a, const char* key);
// The schema of a type argument.
args::json type_argument(const char* description);
// The schema of a memory id argument.
args::json id_argument(const char* description);
// An object schema that takes these properties and no others.
args::json strict_object(args::json properties, const std::vector<std::string>& required);
// "1 memory", "3 memories".
std::string memory_count(std::size_t n);

// The memory id under `key`: a text of at most kMaxIdChars characters, surrounding spaces left out.
Result<std::string> memory_id(const args::json& a, const char* key);
// The sentence for an id no memory has.
std::string unknown_id(const std::string& id);
// Nothing when the memory was found live, else the sentence for a missing or archived one.
Result<void> found_live(store::memories::Found found, const std::string& id);
// The memory with this id that is not archived.
Result<store::Memory> live_memory(store::Db& db, const std::string& id);

}  // namespace vorlo::mcp
