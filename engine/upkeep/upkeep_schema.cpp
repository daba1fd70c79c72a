/*
 * Registers the upkeep's two schema migrations. upkeep.1 creates the tables for links, woven
 * marks, duplicates, use times, replacements, runs and cursors, and fills use times and finished
 * runs for what already exists. It also adds triggers that stamp new memories and unmark edited
 * ones. upkeep.2 adds triggers so that archiving, unarchiving or deleting a memory sends the
 * affected memories back to weaving.
 */
#include "upkeep/upkeep_schema.h"

namespace vorlo::upkeep {

// The seeded runs count as finished at migration time. So a store upgraded at 15:00 has its first
// nightly run at the next 03:00, and its first daily one 24 hours later, not at once.
// memory_use_ai uses INSERT OR REPLACE, so a reused seq gets fresh arrival and consultation times.
void register_upkeep_schema(store::MigrationRegistry& registry) {
  // memory_woven marks the backlog by absence: a memory with no row is woven by the next run. Each
  // trigger shown only deletes from it, so an edit of content, project or tags puts that memory
  // back. Archiving or deleting a memory puts back those that chose it, and unarchiving puts back
  // the memory itself. Editing either a copy or its keeper also clears every duplicate row that
  // names it.
  registry.add({
      {"upkeep.1", R"sql(
-- A link chosen by `source` (one of its closest memories by distinctive words); the graph shows
-- the pair once whichever end chose it.
CREATE TABLE memory_links (
  source INTEGER NOT NULL REFERENCES memories(seq) ON DELETE CASCADE,
  target INTEGER NOT NULL REFERENCES memories(seq) ON DELETE CASCADE,
  weight REAL NOT NULL,
  PRIMARY KEY (source, target)
) WITHOUT ROWID;
CREATE INDEX memory_links_by_target ON memory_links(target);
-- Memories whose links were computed from their current text.
CREATE TABLE memory_woven (
  seq INTEGER PRIMARY KEY REFERENCES memories(seq) ON DELETE CASCADE
);
-- A memory recorded as a copy of `keeper` (the oldest of its group, which has no row itself).
CREATE TABLE memory_duplicates (
  seq INTEGER PRIMARY KEY REFERENCES memories(seq) ON DELETE CASCADE,
  keeper INTEGER NOT NULL REFERENCES memories(seq) ON DELETE CASCADE,
  exact INTEGER NOT NULL
);
CREATE INDEX memory_duplicates_by_keeper ON memory_duplicates(keeper);
-- When a memory reached this store and when an assistant was last handed it. Memories already
-- there count as arriving and consulted now.
CREATE TABLE memory_use (
  seq INTEGER PRIMARY KEY REFERENCES memories(seq) ON DELETE CASCADE,
  arrived_at TEXT NOT NULL,
  consulted_at TEXT NOT NULL
);
INSERT INTO memory_use(seq, arrived_at, consulted_at)
  SELECT seq, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), strftime('%Y-%m-%dT%H:%M:%SZ', 'now')
  FROM memories;
CREATE TRIGGER memory_use_ai AFTER INSERT ON memories BEGIN
  INSERT OR REPLACE INTO memory_use(seq, arrived_at, consulted_at)
  VALUES (new.seq, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), strftime('%Y-%m-%dT%H:%M:%SZ', 'now'));
END;
-- A changed text is woven and compared again.
CREATE TRIGGER memory_upkeep_au AFTER UPDATE OF content, project, tags ON memories BEGIN
  DELETE FROM memory_woven WHERE seq = new.seq;
  DELETE FROM memory_duplicates WHERE seq = new.seq OR keeper = new.seq;
END;
-- The originals a consolidated memory replaces (ids: kept whatever becomes of the rows).
CREATE TABLE memory_replaced (
  original TEXT PRIMARY KEY,
  replacement TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX memory_replaced_by_replacement ON memory_replaced(replacement);
-- One row per run of a job; ended_at stays empty while it runs (or when it was killed).
CREATE TABLE upkeep_runs (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  job TEXT NOT NULL,
  as_of TEXT NOT NULL,
  destructive INTEGER NOT NULL,
  started_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  ended_at TEXT,
  changes INTEGER NOT NULL DEFAULT 0
);
-- A store counts as kept up when these tables are added: its first runs come at their hours.
INSERT INTO upkeep_runs(job, as_of, destructive, started_at, ended_at)
  SELECT job, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 0, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'),
         strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM (SELECT 'nightly' AS job UNION ALL SELECT 'daily');
CREATE TABLE upkeep_cursors (
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL
);
)sql"},
      {"upkeep.2", R"sql(
-- The memories that chose one archived or deleted are woven again (their links to it no longer
-- show), and so is a memory brought back from the archive: a run weaves only what changed.
CREATE TRIGGER memory_upkeep_archived_au AFTER UPDATE OF archived ON memories
WHEN new.archived <> old.archived BEGIN
  DELETE FROM memory_woven
  WHERE new.archived <> 0 AND seq IN (SELECT source FROM memory_links WHERE target = new.seq);
  DELETE FROM memory_woven WHERE new.archived = 0 AND seq = new.seq;
END;
CREATE TRIGGER memory_upkeep_bd BEFORE DELETE ON memories BEGIN
  DELETE FROM memory_woven WHERE seq IN (SELECT source FROM memory_links WHERE target = old.seq);
END;
)sql"},
  });
}

}  // namespace vorlo::upkeep
