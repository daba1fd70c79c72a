/*
 * Registers the first schema steps of the core tables: memories with their tag table and an FTS5
 * index over content, tags and project, the activity log, and settings.
 */
#include "store/core_schema.h"

namespace vorlo::store {

void register_core_schema(MigrationRegistry& registry) {
  // memories_fts takes its content from memories keyed on seq: triggers drop the old terms on
  // delete and replace them on update, while inserts have no trigger. memory_tags rows go with
  // their memory through ON DELETE CASCADE, which needs foreign keys on. AUTOINCREMENT keeps
  // activity seq numbers from being reused after pruning, and at defaults to a UTC timestamp.
  registry.add({
      {"memories.1", R"sql(
CREATE TABLE memories (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  content TEXT NOT NULL,
  project TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL DEFAULT 'note',
  importance INTEGER NOT NULL DEFAULT 5 CHECK (importance BETWEEN 1 AND 10),
  tags TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL,
  archived INTEGER NOT NULL DEFAULT 0,
  text_key INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX memories_by_date ON memories(archived, created_at DESC, seq DESC);
CREATE INDEX memories_by_project ON memories(project, archived, created_at DESC);
CREATE INDEX memories_by_text ON memories(text_key);
CREATE TABLE memory_tags (
  seq INTEGER NOT NULL REFERENCES memories(seq) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  PRIMARY KEY (seq, tag)
) WITHOUT ROWID;
CREATE INDEX memory_tags_by_tag ON memory_tags(tag, seq);
CREATE VIRTUAL TABLE memories_fts USING fts5(
  content, tags, project, content='memories', content_rowid='seq',
  tokenize='unicode61 remove_diacritics 2');
-- New rows enter the index from memories::insert (a trigger would flush the index at each row).
CREATE TRIGGER memories_ad AFTER DELETE ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, content, tags, project)
  VALUES ('delete', old.seq, old.content, old.tags, old.project);
END;
CREATE TRIGGER memories_au AFTER UPDATE ON memories BEGIN
  INSERT INTO memories_fts(memories_fts, rowid, content, tags, project)
  VALUES ('delete', old.seq, old.content, old.tags, old.project);
  INSERT INTO memories_fts(rowid, content, tags, project)
  VALUES (new.seq, new.content, new.tags, new.project);
END;
)sql"},
      {"activity.1", R"sql(
CREATE TABLE activity (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  ids TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ'))
);
)sql"},
      {"settings.1", R"sql(
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql"},
  });
}

}  // namespace vorlo::store
