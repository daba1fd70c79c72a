#pragma once
// Saving a new memory, the one operation behind the HTTP smart-store and the MCP memory_store:
// the request read and checked, the text trimmed and measured in code points, the record sorted
// (type, project, tags, importance), and the memory with its "store" activity event written in
// one transaction. Refusals are in the language of the ui_lang setting.
#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"
#include "store/db.h"
#include "store/memories.h"

namespace vorlo::memory {

// The names a caller gives the request's fields.
struct NewMemoryFields {
  const char* content;
  const char* type;
  const char* tags;
  const char* project;
  const char* importance;
};
inline constexpr NewMemoryFields kSmartStoreFields{"content", "type", "extra_tags", "force_project",
                                                   "importance"};
inline constexpr NewMemoryFields kMemoryStoreFields{"content", "type", "tags", "project",
                                                    "importance"};

// Why a memory was not saved: the request is not a memory (the error's text is for the caller), or
// the store failed.
enum class SaveFailure { refused, store };

// content: text, trimmed, 1 to 10,000 code points. type: one of memory_types() in any case;
// missing, empty or "note": chosen from the text. project: at most 80 code points; missing or
// blank: chosen by the engine. importance: a number from 1 to 10, rounded; missing: judged
// from the text. tags: a list of texts, kept before the ones found in the text.
Result<store::Memory, Error<SaveFailure>> save_new_memory(store::Db& db,
                                                          const nlohmann::json& request,
                                                          const NewMemoryFields& fields);

}  // namespace vorlo::memory
