#pragma once
// The live memories a page at a time, newest first, of one project and one type or of all: each
// page ends with the place the next one starts from, so a page costs the same however deep.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"
#include "store/migrations.h"

namespace vorlo::store {

// memory_pages.1: the indexes that give a project's or a type's newest records in order, so a
// page of a rare one reads its rows only.
void register_memory_pages_schema(MigrationRegistry& registry);

}  // namespace vorlo::store

namespace vorlo::store::memories {

// A place in the order (newest first): the records after it are older, or as old and entered
// earlier.
struct PagePlace {
  std::string created_at;
  int64_t seq = 0;
};

struct PageQuery {
  int limit = 20;
  std::string project;  // empty: every project
  std::string type;     // empty: every type
  std::optional<PagePlace> after;
};

struct Page {
  std::vector<Memory> memories;
  std::optional<PagePlace> next;  // set when older records follow
};

Result<Page> page(Db& db, const PageQuery& q);

}  // namespace vorlo::store::memories
