#pragma once
// The cloud account's session, kept in the store: one row with the account's token, user name,
// plan and expiry. The token never leaves the engine except towards the cloud service, and the
// store file is made readable by its owner only before a token is written.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/db.h"
#include "store/migrations.h"

namespace vorlo::account {

void register_account_schema(store::MigrationRegistry& registry);

struct Session {
  std::string token;  // empty once signed out or lapsed
  std::string username;
  std::string plan = "free";
  std::string expires_at;  // ISO 8601 UTC; empty: no expiry given
  bool lapsed = false;     // the cloud refused the token (401 or 423)
};

// A usable session: a token that has not lapsed nor passed its expiry at now.
bool signed_in(const Session& s, const std::string& now);
// The `account` object of the mode reply.
nlohmann::json account_json(const std::optional<Session>& s, const std::string& now);

Result<std::optional<Session>> load_session(store::Db& db);
Result<void> save_session(store::Db& db, const Session& s);
// Keeps the user name (the sign-in form offers it again), forgets the token.
Result<void> end_session(store::Db& db, bool lapsed);

// Owner-only permissions on the store file and its WAL and shared-memory files.
void restrict_store_file(store::Db& db);

}  // namespace vorlo::account
