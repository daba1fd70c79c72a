#pragma once
// Schema steps, registered per module and applied once each, in a stable order: the order of
// the modules in the registry handed to the store (the composition root's list), then each
// module's own order. A step is known by its name (kept in the `schema_migrations` table), so
// modules add steps without renumbering others'.
#include <string>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

struct Migration {
  std::string name;  // unique and never changed once shipped, e.g. "memories.1"
  std::string sql;   // one or more statements, run in the step's transaction
};

class MigrationRegistry {
 public:
  void add(std::vector<Migration> steps);
  const std::vector<Migration>& steps() const { return steps_; }

 private:
  std::vector<Migration> steps_;
};

struct SchemaState {
  int applied = 0;                   // steps recorded in the store
  int known = 0;                     // steps this program knows
  std::vector<std::string> pending;  // known, not yet applied
  std::vector<std::string> unknown;  // applied by a newer program
};

// Applies every pending step, each in its own immediate transaction (safe against other
// processes migrating at the same moment). user_version follows the number of applied steps.
Result<void> migrate(Db& db, const MigrationRegistry& registry);
Result<SchemaState> schema_state(Db& db, const MigrationRegistry& registry);

}  // namespace vorlo::store
