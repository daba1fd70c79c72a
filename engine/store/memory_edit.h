#pragma once
// Changing a memory in place: its content and fields, or whether it is archived. The record
// keeps its id, its date and its row, and the full-text index follows in the same transaction.
// Each function runs in its own write, or in the caller's when there is one.
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::store::memories {

// The fields to change; those left empty stay as they are.
struct Changes {
  std::optional<std::string> content;
  std::optional<std::string> project;
  std::optional<std::string> type;
  std::optional<int> importance;
  std::optional<std::vector<std::string>> tags;  // replaces every tag
};

enum class Found { missing, live, archived };

// What a change found, and the record as it is afterwards (when there is one).
struct Edit {
  Found found = Found::missing;
  Memory memory;
  bool changed = false;
};

// Applies the changes to the live record with this id; a missing or archived one is left alone.
Result<Edit> update(Db& db, const std::string& id, const Changes& changes);

// Archives a live record (archived: true) or brings an archived one back (false); a record
// already in that state, or missing, is left alone.
Result<Edit> set_archived(Db& db, const std::string& id, bool archived);

}  // namespace vorlo::store::memories
