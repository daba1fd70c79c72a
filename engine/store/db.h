#pragma once
// A SQLite connection and its prepared statements, owned. Errors come back as text.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "base/result.h"
#include "store/file_identity.h"

namespace vorlo::store {

// A prepared statement. Bind with 1-based positions, step with next(), read columns of the
// current row.
class Stmt {
 public:
  Stmt() = default;
  explicit Stmt(sqlite3_stmt* s) : stmt_(s) {}

  Stmt& bind(int pos, std::string_view text);
  Stmt& bind(int pos, int64_t value);
  Stmt& bind(int pos, int value) { return bind(pos, static_cast<int64_t>(value)); }
  Stmt& bind(int pos, double value);

  // Steps to the next row: true on a row, false at the end, or the error.
  Result<bool> next();
  Result<void> run();  // steps to the end
  void reset();

  // The column as text, bytes that are not UTF-8 repaired (U+FFFD).
  std::string text(int col) const;
  // The same without a copy, valid until the statement steps or resets.
  std::string_view text_view(int col) const;
  int64_t integer(int col) const;
  double real(int col) const;
  bool is_null(int col) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// A cached statement on loan. When the loan ends the statement is reset (its cursor closed,
// its bindings cleared), so no path can leave it mid-row holding a read snapshot or a lock.
class StmtLoan {
 public:
  explicit StmtLoan(Stmt* stmt) : stmt_(stmt) {}
  StmtLoan(StmtLoan&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  StmtLoan& operator=(StmtLoan&&) = delete;
  StmtLoan(const StmtLoan&) = delete;
  ~StmtLoan() {
    if (stmt_) stmt_->reset();
  }
  Stmt* operator->() const { return stmt_; }
  Stmt& operator*() const { return *stmt_; }

 private:
  Stmt* stmt_;
};

class Db {
 public:
  // How a file is opened: for writing (created when missing, WAL), for reading, or as an
  // unchanging snapshot of the main file (for a folder nothing may be written to, not even the
  // shared-memory index that reading a WAL store needs).
  enum class Access { ReadWrite, ReadOnly, Snapshot };
  // Opens the store file with the busy timeout and foreign keys.
  static Result<Db> open(const std::filesystem::path& file, Access access = Access::ReadWrite);

  Result<void> exec(std::string_view sql);
  Result<Stmt> prepare(std::string_view sql);
  // A statement kept for the life of the connection, ready to bind, on loan until the returned
  // owner goes out of scope. For the hot paths; the same text is not asked for again while a
  // loan of it is alive.
  Result<StmtLoan> cached(std::string_view sql);
  // Runs fn inside BEGIN IMMEDIATE ... COMMIT (rolled back when fn fails), so that a writer
  // never loses a write to another process between its read and its write. Inside another
  // write it is simply part of that transaction. Refused once the file is no longer at its
  // path (its folder removed): the write would be lost with the file.
  Result<void> write(const std::function<Result<void>()>& fn);
  // The write-ahead log: a writer copies it into the store file once it holds `pages` pages (at
  // commit, beside the readers of the moment). A reader that is always at work keeps the copy
  // from ever reaching the log's end, and the log then grows with every write: past
  // kLogBoundTimes that many pages, empty_log_past_bound() empties it.
  void defer_checkpoints(int pages);
  static constexpr int kCheckpointPages = 1000;  // SQLite's own, until deferred
  static constexpr int kPageSize = 4096;         // when the file cannot say
  static constexpr int kLogBoundTimes = 4;
  // Between a long writer's transactions: when the log file is past its bound, empty_log().
  // True when the log is within it.
  bool empty_log_past_bound(std::chrono::milliseconds wait = kLogWait);
  // Copies the log into the store file, then empties it, waiting at most `wait` for the writer
  // and the readers of the moment (readers that begin meanwhile read the store file and do not
  // hold it back). False when they held it longer (the copy made stays).
  bool empty_log(std::chrono::milliseconds wait = kLogWait);
  static constexpr std::chrono::milliseconds kLogWait{100};
  int64_t last_insert_rowid() const;
  int changes() const;
  std::string last_error() const;
  // The extended SQLite result code of the last failure (SQLITE_READONLY_DIRECTORY, ...).
  int last_error_code() const;
  sqlite3* handle() const { return db_.get(); }
  // Whether the file opened is still the one at its path.
  bool in_place() const { return still_at_path(file_, identity_); }
  // A T kept with the connection for the life of it (what a component caches of the store),
  // default-constructed on first use.
  template <class T>
  T& kept() {
    auto& slot = kept_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  static constexpr int kBusyTimeoutMs = 10000;

 private:
  struct Close {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
  };
  std::unique_ptr<sqlite3, Close> db_;
  std::filesystem::path file_;
  std::optional<FileIdentity> identity_;
  uintmax_t log_bound_ = 0;  // bytes
  // After db_, so the statements are finalized before the connection closes.
  std::unordered_map<std::string, std::unique_ptr<Stmt>> cache_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> kept_;
};

// The refusal of a write to a store file that is no longer at its path.
std::string moved_store_text(const std::filesystem::path& file);
// Whether an error ends with that refusal (a caller may have put its own words before it).
bool is_moved_store_text(std::string_view error);

// Runs a query returning one integer (0 when no row).
Result<int64_t> query_int(Db& db, std::string_view sql);

}  // namespace vorlo::store
