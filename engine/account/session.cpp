/*
 * Keeps the account's single row in the store and builds the mode reply's account object from it.
 * save_session upserts row 1, and load_session reads it back or yields no session when the row is
 * absent. end_session clears only the token. signed_in and account_json compare the stored expiry
 * with a now text the caller supplies.
 */
#include "account/session.h"

#include <sys/stat.h>

namespace vorlo::account {
namespace {

constexpr mode_t kOwnerOnly = 0600;

}  // namespace

void register_account_schema(store::MigrationRegistry& registry) {
  // The CHECK on id allows only one row, so every statement below addresses id 1.
  registry.add({{"account.1", R"sql(
CREATE TABLE account_session (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  token TEXT NOT NULL DEFAULT '',
  username TEXT NOT NULL DEFAULT '',
  plan TEXT NOT NULL DEFAULT 'free',
  expires_at TEXT NOT NULL DEFAULT '',
  lapsed INTEGER NOT NULL DEFAULT 0
);
)sql"}});
}

bool signed_in(const Session& s, const std::string& now) {
  // ISO 8601 UTC texts of one format compare in time order.
  return !s.token.empty() && !s.lapsed && (s.expires_at.empty() || s.expires_at > now);
}

nlohmann::json account_json(const std::optional<Session>& s, const std::string& now) {
  if (!s) return {{"signed_in", false}, {"username", ""}, {"expired", false}, {"plan", "free"}};
  const bool in = signed_in(*s, now);
  // Expired covers a lapsed session, or a kept token whose expiry is set and not in the future.
  // After end_session(false) there is no token and no lapse, so the session is neither signed in
  // nor expired.
  const bool expired = !in && (s->lapsed || (!s->token.empty() && !s->expires_at.empty()));
  return {{"signed_in", in}, {"username", s->username}, {"expired", expired}, {"plan", s->plan}};
}

Result<std::optional<Session>> load_session(store::Db& db) {
  auto stmt = TRY(db.prepare(
      "SELECT token, username, plan, expires_at, lapsed FROM account_session WHERE id = 1"));
  // With no row yet, the result is an empty optional rather than a failure.
  if (!TRY(stmt.next())) return std::optional<Session>();
  return std::optional<Session>(
      Session{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.integer(4) != 0});
}

Result<void> save_session(store::Db& db, const Session& s) {
  if (!s.token.empty()) restrict_store_file(db);
  auto stmt = TRY(db.prepare(
      "INSERT INTO account_session (id, token, username, plan, expires_at, lapsed) "
      "VALUES (1, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET token = excluded.token, "
      "username = excluded.username, plan = excluded.plan, expires_at = excluded.expires_at, "
      "lapsed = excluded.lapsed"));
  stmt.bind(1, s.token)
      .bind(2, s.username)
      .bind(3, s.plan)
      .bind(4, s.expires_at)
      .bind(5, s.lapsed ? 1 : 0);
  return stmt.run();
}

Result<void> end_session(store::Db& db, bool lapsed) {
  // With no row yet this changes nothing. Username, plan and expiry stay as they were.
  auto stmt = TRY(db.prepare("UPDATE account_session SET token = '', lapsed = ? WHERE id = 1"));
  stmt.bind(1, lapsed ? 1 : 0);
  return stmt.run();
}

void restrict_store_file(store::Db& db) {
  const char* file = sqlite3_db_filename(db.handle(), "main");
  // A database with no file name, such as an in-memory one, leaves nothing to restrict.
  if (!file || !*file) return;
  for (const char* suffix : {"", "-wal", "-shm"})
    ::chmod((std::string(file) + suffix).c_str(), kOwnerOnly);
}

}  // namespace vorlo::account
