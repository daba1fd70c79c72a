/*
 * Keeps a schema_migrations ledger of applied step names and applies the registry's steps in
 * registration order, each in its own write. schema_state() compares the ledger with the registry
 * without writing.
 */
#include "store/migrations.h"

#include <set>

namespace vorlo::store {

void MigrationRegistry::add(std::vector<Migration> steps) {
  // Steps are appended in call order, which is the order migrate() runs them.
  for (auto& s : steps) steps_.push_back(std::move(s));
}

namespace {

constexpr const char* kLedger =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    " name TEXT PRIMARY KEY, applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ')))";

Result<std::set<std::string>> applied_names(Db& db) {
  auto st = TRY(db.prepare("SELECT name FROM schema_migrations"));
  std::set<std::string> names;
  while (TRY(st.next())) names.insert(st.text(0));
  return names;
}

}  // namespace

Result<void> migrate(Db& db, const MigrationRegistry& registry) {
  TRY(db.exec(kLedger));
  // Read first: a store that has every step opens without waiting for another's write.
  const auto applied = TRY(applied_names(db));
  for (const auto& step : registry.steps()) {
    // Skipping is by name only: a step whose sql changed under the same name is not run again.
    if (applied.count(step.name)) continue;
    TRY(db.write([&]() -> Result<void> {
      // Checked again inside the write, because applied was read before the lock was held.
      auto done = TRY(db.prepare("SELECT 1 FROM schema_migrations WHERE name = ?1"));
      if (TRY(done.bind(1, step.name).next())) return {};  // another process got there first
      if (auto e = db.exec(step.sql); !e) {
        // The error leaves the write and TRY ends the loop, so later steps are not attempted.
        return fail("migration " + step.name + " : " + e.error());
      }
      auto ins = TRY(db.prepare("INSERT INTO schema_migrations(name) VALUES (?1)"));
      TRY(ins.bind(1, step.name).run());
      // The count includes names this registry does not know: 12 known steps plus 1 from a newer
      // program gives 13.
      const int64_t n = TRY(query_int(db, "SELECT count(*) FROM schema_migrations"));
      return db.exec("PRAGMA user_version=" + std::to_string(n));
    }));
  }
  return {};
}

Result<SchemaState> schema_state(Db& db, const MigrationRegistry& registry) {
  SchemaState state;
  state.known = static_cast<int>(registry.steps().size());
  const int64_t has = TRY(query_int(
      db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='schema_migrations'"));
  std::set<std::string> applied;
  if (has) applied = TRY(applied_names(db));
  state.applied = static_cast<int>(applied.size());
  std::set<std::string> known;
  for (const auto& s : registry.steps()) {
    known.insert(s.name);
    if (!applied.count(s.name)) state.pending.push_back(s.name);
  }
  for (const auto& a : applied)
    if (!known.count(a)) state.unknown.push_back(a);
  return state;
}

}  // namespace vorlo::store
