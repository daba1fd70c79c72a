#include "store/db.h"

#include <cctype>

#include "base/private_files.h"
#include "base/utf8.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store {
namespace {

// A file path as the path of a file: URI ("?", "#" and "%" in a name are percent-encoded).
std::string uri_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) ||
        std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// Switching a new file to WAL needs an exclusive lock, and SQLite answers "locked" at once,
// without its busy handler, while another process is opening the same new file: try again
// within the busy time-out.
Result<void> enter_wal(Db& db) {
  constexpr int kPauseMs = 5;
  for (int waited = 0;; waited += kPauseMs) {
    auto r = db.exec("PRAGMA journal_mode=WAL");
    if (r || (db.last_error_code() & 0xFF) != SQLITE_BUSY || waited >= Db::kBusyTimeoutMs) return r;
    sqlite3_sleep(kPauseMs);
  }
}

// A writer kept waiting by another tries again every millisecond or two, rather than at
// SQLite's growing pauses (up to 100 ms): the lock a batched writer lets go for a moment is
// then taken while it is free. Gives up once the pauses add up to `limit_ms` (an int; the busy
// time-out when none).
int retry_soon(void* limit_ms, int tries) {
  constexpr int kQuickTries = 10;
  const int limit = limit_ms ? *static_cast<const int*>(limit_ms) : Db::kBusyTimeoutMs;
  const int waited_ms = tries < kQuickTries ? tries : kQuickTries + 2 * (tries - kQuickTries);
  if (waited_ms >= limit) return 0;
  sqlite3_sleep(tries < kQuickTries ? 1 : 2);
  return 1;
}

}  // namespace

Stmt& Stmt::bind(int pos, std::string_view text) {
  sqlite3_bind_text(stmt_.get(), pos, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::bind(int pos, int64_t value) {
  sqlite3_bind_int64(stmt_.get(), pos, value);
  return *this;
}

Stmt& Stmt::bind(int pos, double value) {
  sqlite3_bind_double(stmt_.get(), pos, value);
  return *this;
}

Result<bool> Stmt::next() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite3_errmsg(sqlite3_db_handle(stmt_.get())));
}

Result<void> Stmt::run() {
  while (TRY(next())) {
  }
  return {};
}

void Stmt::reset() {
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

std::string Stmt::text(int col) const {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  if (!p) return {};
  std::string_view bytes(p, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), col)));
  // An older version, an outside tool or a torn write may have left bytes that are not UTF-8.
  return utf8::is_valid(bytes) ? std::string(bytes) : utf8::make_valid(bytes);
}

std::string_view Stmt::text_view(int col) const {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  if (!p) return {};
  return {p, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), col))};
}

int64_t Stmt::integer(int col) const { return sqlite3_column_int64(stmt_.get(), col); }
double Stmt::real(int col) const { return sqlite3_column_double(stmt_.get(), col); }
bool Stmt::is_null(int col) const { return sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL; }

Result<Db> Db::open(const std::filesystem::path& file, Access access) {
  sqlite3* raw = nullptr;
  const bool read_only = access != Access::ReadWrite;
  int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  flags |= SQLITE_OPEN_NOMUTEX;
  std::string name = file.string();
  if (access == Access::Snapshot) {
    name = "file:" + uri_path(name) + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Db db;
  db.db_.reset(raw);
  db.file_ = file;
  if (rc != SQLITE_OK) {
    return fail("base «\u00a0" + file.string() +
                "\u00a0» illisible : " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_handler(raw, retry_soon, nullptr);
  sqlite3_extended_result_codes(raw, 1);
  // The full-text index reads and writes through it: before any statement.
  TRY(register_search_tokenizer(raw));
  TRY(register_vocabulary_function(raw));
  // Statement journals in memory: they are small, and a file for each makes bulk writes slow.
  std::string pragmas = "PRAGMA foreign_keys=ON;PRAGMA temp_store=MEMORY;";
  if (!read_only) pragmas += "PRAGMA synchronous=NORMAL;";
  TRY(db.exec(pragmas));
  if (!read_only) {
    // The journal files take the store's mode when SQLite creates them.
    base::make_private_file(file);
    TRY(enter_wal(db));
    for (const char* suffix : {"-wal", "-shm"}) base::make_private_file(file.string() + suffix);
    db.defer_checkpoints(kCheckpointPages);
  }
  db.identity_ = identity_of(file);
  return db;
}

Result<void> Db::exec(std::string_view sql) {
  std::string owned(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_.get(), owned.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string text = err ? err : last_error();
    sqlite3_free(err);
    return fail(text);
  }
  return {};
}

Result<Stmt> Db::prepare(std::string_view sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &s, nullptr) !=
      SQLITE_OK) {
    return fail(last_error());
  }
  return Stmt(s);
}

Result<StmtLoan> Db::cached(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) {
    auto st = TRY(prepare(sql));
    it = cache_.emplace(std::string(sql), std::make_unique<Stmt>(std::move(st))).first;
  }
  return StmtLoan(it->second.get());
}

Result<void> Db::write(const std::function<Result<void>()>& fn) {
  // Already inside a transaction: part of it (a failure rolls the whole of it back). No
  // savepoint, which would make the full-text index flush at every row.
  if (!sqlite3_get_autocommit(db_.get())) return fn();
  if (!in_place()) return fail(moved_store_text(file_));
  if (auto r = exec("BEGIN IMMEDIATE"); !r) return r;
  auto r = fn();
  if (!r) {
    (void)exec("ROLLBACK");
    return r;
  }
  if (auto c = exec("COMMIT"); !c) {
    (void)exec("ROLLBACK");
    return c;
  }
  return {};
}

void Db::defer_checkpoints(int pages) {
  sqlite3_wal_autocheckpoint(db_.get(), pages);
  const auto page_size = query_int(*this, "PRAGMA page_size");
  log_bound_ = static_cast<uintmax_t>(kLogBoundTimes) * static_cast<uintmax_t>(pages) *
               static_cast<uintmax_t>(page_size ? *page_size : kPageSize);
  // A log emptied by a copy that reached its end is also cut back to the bound at the next
  // commit, whichever connection made the copy.
  (void)exec("PRAGMA journal_size_limit=" + std::to_string(log_bound_));
}

bool Db::empty_log_past_bound(std::chrono::milliseconds wait) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_.string() + "-wal", ec);
  return ec || size <= log_bound_ || empty_log(wait);
}

bool Db::empty_log(std::chrono::milliseconds wait) {
  // The copy first, beside the writer; the writer is then held only while the log is emptied.
  sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  int limit_ms = static_cast<int>(wait.count());
  sqlite3_busy_handler(db_.get(), retry_soon, &limit_ms);
  const int rc =
      sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_handler(db_.get(), retry_soon, nullptr);
  return rc == SQLITE_OK;
}

int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
int Db::changes() const { return sqlite3_changes(db_.get()); }
std::string Db::last_error() const { return sqlite3_errmsg(db_.get()); }
int Db::last_error_code() const { return sqlite3_extended_errcode(db_.get()); }

namespace {
constexpr std::string_view kMovedStoreEnd =
    "\u00a0» n'est plus à sa place (dossier de données supprimé ou déplacé) : écriture refusée";
}  // namespace

std::string moved_store_text(const std::filesystem::path& file) {
  return "la base «\u00a0" + file.string() + std::string(kMovedStoreEnd);
}

bool is_moved_store_text(std::string_view error) { return error.ends_with(kMovedStoreEnd); }

Result<int64_t> query_int(Db& db, std::string_view sql) {
  auto st = TRY(db.prepare(sql));
  return TRY(st.next()) ? st.integer(0) : 0;
}

}  // namespace vorlo::store
