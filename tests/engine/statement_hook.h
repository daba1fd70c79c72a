#pragma once
// Runs an action on the thread of a connection as each of its statements begins (what another
// process could do between two statements of this one), while the connection holds no write.
#include <sqlite3.h>

#include <functional>
#include <string_view>

#include "store/db.h"

namespace vorlo::testing {

class BeforeEachStatement {
 public:
  // action: given the statement's text; it may use any other connection.
  BeforeEachStatement(store::Db& db, std::function<void(std::string_view sql)> action)
      : db_(db), action_(std::move(action)) {
    sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &on_statement, this);
  }
  ~BeforeEachStatement() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }
  BeforeEachStatement(const BeforeEachStatement&) = delete;
  BeforeEachStatement& operator=(const BeforeEachStatement&) = delete;

 private:
  static int on_statement(unsigned, void* self, void*, void* sql) {
    auto& me = *static_cast<BeforeEachStatement*>(self);
    if (me.running_ || sqlite3_txn_state(me.db_.handle(), "main") == SQLITE_TXN_WRITE) return 0;
    me.running_ = true;
    me.action_(static_cast<const char*>(sql));
    me.running_ = false;
    return 0;
  }

  store::Db& db_;
  std::function<void(std::string_view)> action_;
  bool running_ = false;
};

}  // namespace vorlo::testing
