/*
 * Keeps a total per archived state in memory_totals and a total of live records per non-empty
 * project in project_totals. The migration creates both tables, fills them from the rows already
 * in memories, then adds the triggers that keep them current; counts() and projects() only read
 * them.
 */
#include "store/memory_counts.h"

#include "store/memories.h"

namespace vorlo::store {

namespace {

// What a row adds to the totals (new.*) and takes from them (old.*).
constexpr const char* kAddNew = R"sql(
  INSERT INTO memory_totals(archived, n) VALUES (new.archived <> 0, 1)
    ON CONFLICT(archived) DO UPDATE SET n = n + 1;
  INSERT INTO project_totals(project, n) SELECT new.project, 1
    WHERE new.archived = 0 AND new.project <> ''
    ON CONFLICT(project) DO UPDATE SET n = n + 1;
)sql";
// The triggers never delete a memory_totals row, so a total can sit at 0, but a project row is
// deleted once it falls to 0. archived <> 0 sends any non-zero flag to the row keyed 1.
constexpr const char* kTakeOld = R"sql(
  UPDATE memory_totals SET n = n - 1 WHERE archived = (old.archived <> 0);
  UPDATE project_totals SET n = n - 1 WHERE project = old.project AND old.archived = 0;
  DELETE FROM project_totals WHERE project = old.project AND n <= 0;
)sql";

}  // namespace

// The update trigger fires only when the archived state or the project changes (IS NOT also
// compares NULLs), then takes the old share before adding the new one: moving a live record from
// "a" to "b" lowers a, deleting it at 0, and raises b.
void register_memory_counts_schema(MigrationRegistry& registry) {
  // Rows leave `memories` by DELETE only (never INSERT OR REPLACE, whose implicit delete fires
  // no trigger), so the triggers see every change.
  registry.add({{"memory_counts.1", std::string(R"sql(
CREATE TABLE memory_totals (
  archived INTEGER PRIMARY KEY,
  n INTEGER NOT NULL
);
CREATE TABLE project_totals (
  project TEXT PRIMARY KEY,
  n INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO memory_totals(archived, n)
  SELECT archived <> 0, count(*) FROM memories GROUP BY archived <> 0;
INSERT INTO project_totals(project, n)
  SELECT project, count(*) FROM memories WHERE archived = 0 AND project <> '' GROUP BY project;
CREATE TRIGGER memory_totals_ai AFTER INSERT ON memories BEGIN)sql") +
                                        kAddNew + R"sql(END;
CREATE TRIGGER memory_totals_ad AFTER DELETE ON memories BEGIN)sql" +
                                        kTakeOld + R"sql(END;
CREATE TRIGGER memory_totals_au AFTER UPDATE OF archived, project ON memories
WHEN (old.archived <> 0) IS NOT (new.archived <> 0) OR old.project IS NOT new.project BEGIN)sql" +
                                        kTakeOld + kAddNew + "END;"}});
}

namespace memories {

// A missing row leaves its total at 0; a non-zero key holds the archived total.
Result<Counts> counts(Db& db) {
  auto st = TRY(db.prepare("SELECT archived, n FROM memory_totals"));
  Counts c;
  while (TRY(st.next())) (st.integer(0) ? c.archived : c.total) = st.integer(1);
  return c;
}

// Projects of equal size are ordered by name.
Result<std::vector<ProjectCount>> projects(Db& db) {
  auto st =
      TRY(db.prepare("SELECT project, n FROM project_totals WHERE n > 0 ORDER BY n DESC, project"));
  std::vector<ProjectCount> out;
  while (TRY(st.next())) out.push_back({st.text(0), st.integer(1)});
  return out;
}

}  // namespace memories
}  // namespace vorlo::store
