#include "store/search_rebuild.h"

#include <vector>

#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store {
namespace {

// The new index, and the triggers that keep it up to date with the records already copied.
constexpr const char* kBegin = R"sql(
CREATE VIRTUAL TABLE memories_fts_next USING fts5(content, tags, project, content='memories',
  content_rowid='seq', tokenize='vorlo_words');
CREATE TRIGGER search_next_ai AFTER INSERT ON memories
WHEN new.seq >= (SELECT cursor FROM search_rebuild) BEGIN
  INSERT INTO memories_fts_next(rowid, content, tags, project)
  VALUES (new.seq, new.content, new.tags, new.project);
END;
CREATE TRIGGER search_next_ad AFTER DELETE ON memories
WHEN old.seq >= (SELECT cursor FROM search_rebuild) BEGIN
  INSERT INTO memories_fts_next(memories_fts_next, rowid, content, tags, project)
  VALUES ('delete', old.seq, old.content, old.tags, old.project);
END;
CREATE TRIGGER search_next_au AFTER UPDATE ON memories BEGIN
  INSERT INTO memories_fts_next(memories_fts_next, rowid, content, tags, project)
  SELECT 'delete', old.seq, old.content, old.tags, old.project
  WHERE old.seq >= (SELECT cursor FROM search_rebuild);
  INSERT INTO memories_fts_next(rowid, content, tags, project)
  SELECT new.seq, new.content, new.tags, new.project
  WHERE new.seq >= (SELECT cursor FROM search_rebuild);
END;
)sql";

// An index that cannot be read is replaced by a table that takes the writes meant for it
// (memories::insert and the triggers of memories.1) until the new index takes its place; its
// column `rowid` takes the seq of each, repeated or not.
constexpr const char* kStandIn =
    "DROP TABLE IF EXISTS memories_fts;"
    "CREATE TABLE memories_fts (rowid, memories_fts, content, tags, project);";

// The triggers of memories that write memories_fts: dropped while the new index is renamed
// (a rename checks every trigger) and created again as they were.
Result<std::vector<std::pair<std::string, std::string>>> index_triggers(Db& db) {
  auto st =
      TRY(db.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name ="
                     " 'memories' AND name NOT LIKE 'search\\_next\\_%' ESCAPE '\\' AND sql LIKE"
                     " '%memories_fts%'"));
  std::vector<std::pair<std::string, std::string>> out;
  while (TRY(st.next())) out.emplace_back(st.text(0), st.text(1));
  return out;
}

Result<void> put_in_place(Db& db) {
  const auto triggers = TRY(index_triggers(db));
  std::string sql =
      "DROP TRIGGER search_next_ai; DROP TRIGGER search_next_ad;"
      " DROP TRIGGER search_next_au;";
  for (const auto& t : triggers) sql += "DROP TRIGGER \"" + t.first + "\";";
  sql +=
      "DROP TABLE IF EXISTS memories_fts;"
      "ALTER TABLE memories_fts_next RENAME TO memories_fts;";
  for (const auto& t : triggers) sql += t.second + ";";
  sql += "DELETE FROM search_rebuild; DELETE FROM search_version;";
  TRY(db.exec(sql));
  auto version = TRY(db.prepare("INSERT INTO search_version(version) VALUES (?1)"));
  return version.bind(1, kSearchIndexVersion).run();
}

Result<bool> index_exists(Db& db, const char* name) {
  auto st = TRY(db.prepare("SELECT 1 FROM sqlite_master WHERE name = ?1"));
  return TRY(st.bind(1, name).next());
}

}  // namespace

void register_search_rebuild_schema(MigrationRegistry& registry) {
  registry.add({{"search.2",
                 "CREATE TABLE search_rebuild (cursor INTEGER NOT NULL,"
                 " serving INTEGER NOT NULL)"}});
}

Result<std::optional<RebuildState>> search_rebuild_state(Db& db) {
  auto st = TRY(db.cached("SELECT cursor, serving FROM search_rebuild"));
  if (!TRY(st->next())) return std::optional<RebuildState>{};
  return std::optional<RebuildState>{RebuildState{st->integer(0), st->integer(1) != 0}};
}

Result<void> begin_search_rebuild(Db& db, OldIndex old) {
  return db.write([&]() -> Result<void> {
    if (const auto state = TRY(search_rebuild_state(db))) {  // one is under way
      if (old == OldIndex::kWhole || !state->serving) return {};
      TRY(db.exec(kStandIn));  // the old index it was reading is damaged too
      return db.exec("UPDATE search_rebuild SET serving = 0");
    }
    const bool serving = old == OldIndex::kWhole && TRY(index_exists(db, "memories_fts"));
    if (!serving) TRY(db.exec(kStandIn));
    if (TRY(index_exists(db, "memories_fts_next"))) TRY(db.exec("DROP TABLE memories_fts_next"));
    // The vocabulary is counted again with the records copied, and by the triggers from the
    // cursor on.
    TRY(db.exec(kBegin));
    TRY(db.exec("DELETE FROM search_words"));
    // Nothing copied yet: records from the next seq on go to the new index by the triggers.
    auto st =
        TRY(db.prepare("INSERT INTO search_rebuild(cursor, serving)"
                       " SELECT coalesce(max(seq), 0) + 1, ?1 FROM memories"));
    return st.bind(1, serving ? 1 : 0).run();
  });
}

Result<bool> rebuild_search_batch(Db& db, int batch) {
  bool done = false;
  TRY(db.write([&]() -> Result<void> {
    const auto state = TRY(search_rebuild_state(db));
    if (!state) {  // ended by another process
      done = true;
      return {};
    }
    auto rows = TRY(db.prepare(
        "SELECT seq, content, tags, project FROM memories WHERE seq < ?1 ORDER BY seq DESC"
        " LIMIT ?2"));
    rows.bind(1, state->cursor).bind(2, batch);
    auto add = TRY(
        db.prepare("INSERT INTO memories_fts_next(rowid, content, tags, project) VALUES (?1, ?2,"
                   " ?3, ?4)"));
    int64_t last = state->cursor;
    while (TRY(rows.next())) {
      last = rows.integer(0);
      const std::string content = rows.text(1), tags = rows.text(2), project = rows.text(3);
      add.reset();
      DocumentWords read;
      TRY(add.bind(1, last).bind(2, content).bind(3, tags).bind(4, project).run());
      TRY(count_record_words(db, std::move(read.words)));
    }
    if (last == state->cursor) {
      done = true;
      return put_in_place(db);
    }
    auto move = TRY(db.cached("UPDATE search_rebuild SET cursor = ?1"));
    return move->bind(1, last).run();
  }));
  return done;
}

Result<bool> rebuild_left_at_most(Db& db, int limit) {
  const auto state = TRY(search_rebuild_state(db));
  if (!state) return true;
  auto st =
      TRY(db.prepare("SELECT count(*) FROM (SELECT 1 FROM memories WHERE seq < ?1 LIMIT ?2)"));
  TRY(st.bind(1, state->cursor).bind(2, limit + 1).next());
  return st.integer(0) <= limit;
}

}  // namespace vorlo::store
