#pragma once
// The memory records: insert, get, list, delete (search: store/search_memories.h). Every function
// takes a connection (Store::acquire) so that the HTTP API and the MCP server share one code path.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

struct Memory {
  std::string id;  // text everywhere; generated when empty on insert
  std::string content;
  std::string project;
  std::string type = "note";
  int importance = 5;  // 1 to 10
  std::vector<std::string> tags;
  std::string created_at;  // ISO 8601; now when empty on insert
  bool archived = false;
};

inline constexpr int kMinImportance = 1;
inline constexpr int kMaxImportance = 10;

// A key of (project, content), kept with each record to find the same text quickly.
int64_t text_key(const std::string& project, const std::string& content);

// The shared record shape: id, content, project, type, importance, tags, created_at.
nlohmann::json to_json(const Memory& m);

namespace memories {

Result<Memory> insert(Db& db, Memory m);
// Inserts, or replaces the record with the same id (its content, fields and date).
Result<Memory> upsert(Db& db, Memory m);
Result<std::optional<Memory>> get(Db& db, const std::string& id);
Result<bool> exists(Db& db, const std::string& id);
// True when a record holds this content in this project.
Result<bool> same_text_exists(Db& db, const std::string& project, const std::string& content);
// True when a record was deleted.
Result<bool> remove(Db& db, const std::string& id);

struct ListQuery {
  int limit = 100;
  std::string project;  // empty: every project
  bool include_archived = false;
};
// Newest first.
Result<std::vector<Memory>> list(Db& db, const ListQuery& q);
// The same records as a statement to step through, so they are never held all at once; each
// row reads with row_memory().
Result<Stmt> list_rows(Db& db, const ListQuery& q);
// Every record of an export, newest first, as a statement to step through. The archived and the
// other records are each read in the order of an index and merged, so no sort is held.
Result<Stmt> export_rows(Db& db, const std::string& project, bool include_archived);
// Its text (a project, when one is given, bound at ?1).
std::string export_sql(bool one_project, bool include_archived);
// The columns row_memory() reads, in its order, from `memories` named m.
inline constexpr const char* kRecordColumns =
    "m.seq, m.id, m.content, m.project, m.type, m.importance, m.tags, m.created_at, m.archived";
Memory row_memory(const Stmt& row);

struct Counts {
  int64_t total = 0;  // not archived
  int64_t archived = 0;
};
Result<Counts> counts(Db& db);

struct ProjectCount {
  std::string name;
  int64_t count = 0;
};
// Non-empty projects of live records, the largest first.
Result<std::vector<ProjectCount>> projects(Db& db);

}  // namespace memories
}  // namespace vorlo::store
