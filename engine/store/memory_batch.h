#pragma once
// Records written together in one write transaction (the code is in store/memories.cpp).
#include <functional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::store::memories {

// Records written in one write transaction: each row and its tags at once, and the new records'
// index entries and their words' counts together at the end. The index then takes them as one
// segment (each row's insert opens a statement savepoint for its triggers, at which FTS5 writes
// out what it holds: indexed one by one, each record would be a segment of its own), and each
// distinct word's count is written once.
class Batch {
 public:
  Result<Memory> insert(Memory m);
  Result<Memory> upsert(Memory m);  // a record replaced is indexed at once, by its triggers

 private:
  friend Result<void> write_batch(Db& db, const std::function<Result<void>(Batch&)>& fn);
  struct Entry {
    int64_t seq = 0;
    std::string content, tags, project;
    std::vector<std::string> words;  // those a rebuild's new index read as the row went in
  };
  explicit Batch(Db& db) : db_(db) {}
  Result<void> add_row(const Memory& m);
  Result<void> index();

  Db& db_;
  std::vector<Entry> entries_;
};

// Runs fn with a batch inside one write (Db::write); the batch's new records are indexed before
// it commits, so that no commit holds a record without its index entry.
Result<void> write_batch(Db& db, const std::function<Result<void>(Batch&)>& fn);

}  // namespace vorlo::store::memories
