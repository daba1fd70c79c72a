/*
 * Registers two indexes that match page()'s filters and order, and builds the page query from only
 * the filters asked for. A page resumes from a (created_at, seq) place rather than an offset.
 */
#include "store/memory_pages.h"

namespace vorlo::store {

void register_memory_pages_schema(MigrationRegistry& registry) {
  registry.add({{"memory_pages.1", R"sql(
CREATE INDEX memories_page_by_project ON memories(project, archived, created_at DESC, seq DESC);
CREATE INDEX memories_page_by_type ON memories(type, archived, created_at DESC, seq DESC);
)sql"}});
}

}  // namespace vorlo::store

namespace vorlo::store::memories {

Result<Page> page(Db& db, const PageQuery& q) {
  std::string sql =
      std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE m.archived = 0";
  if (!q.project.empty()) sql += " AND m.project = ?2";
  if (!q.type.empty()) sql += " AND m.type = ?3";
  if (q.after) sql += " AND (m.created_at, m.seq) < (?4, ?5)";
  sql += " ORDER BY m.created_at DESC, m.seq DESC LIMIT ?1";
  auto st = TRY(db.cached(sql));
  // One row past limit is read: if it arrives, older records exist. With limit 20, 21 rows are
  // asked for and 20 are returned.
  st->bind(1, q.limit + 1);
  if (!q.project.empty()) st->bind(2, q.project);
  if (!q.type.empty()) st->bind(3, q.type);
  if (q.after) st->bind(4, q.after->created_at).bind(5, q.after->seq);
  Page out;
  PagePlace last;
  while (TRY(st->next())) {
    if (std::cmp_equal(out.memories.size(), q.limit)) {
      // next is the last record kept, not the extra one, so the following page starts with the
      // extra row.
      out.next = std::move(last);
      break;
    }
    out.memories.push_back(row_memory(*st));
    last = {out.memories.back().created_at, st->integer(0)};
  }
  return out;
}

}  // namespace vorlo::store::memories
