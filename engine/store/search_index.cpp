#include "store/search_index.h"

#include "store/memories.h"
#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

constexpr const char* kCreateIndex =
    "CREATE VIRTUAL TABLE memories_fts USING fts5(content, tags, project, content='memories',"
    " content_rowid='seq', tokenize='vorlo_words')";
constexpr const char* kRebuild = "INSERT INTO memories_fts(memories_fts) VALUES ('rebuild')";

// The number of records the index holds: the first varint of its averages record.
Result<int64_t> indexed_rows(Db& db) {
  auto st = TRY(db.prepare("SELECT block FROM memories_fts_data WHERE id = 1"));
  if (!TRY(st.next())) return 0;
  const std::string block = st.text(0);
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  uint64_t v = 0;
  for (size_t i = 0; i < block.size() && i < 9; ++i) {
    if (i == 8) return static_cast<int64_t>((v << 8) | p[i]);
    v = (v << 7) | (p[i] & 0x7F);
    if (!(p[i] & 0x80)) return static_cast<int64_t>(v);
  }
  return -1;
}

Result<bool> index_matches_records(Db& db) {
  if (!TRY(query_int(db, "SELECT count(*) FROM sqlite_master WHERE name = 'memories_fts'")))
    return false;
  const auto totals = TRY(memories::counts(db));
  auto rows = indexed_rows(db);
  if (!rows) return false;  // unreadable: damaged
  return *rows == totals.total + totals.archived;
}

Result<bool> vocabulary_filled(Db& db) {
  return TRY(query_int(db, "SELECT EXISTS (SELECT 1 FROM search_words)")) != 0 ||
         TRY(query_int(db, "SELECT NOT EXISTS (SELECT 1 FROM memories)")) != 0;
}

Result<void> fill_vocabulary(Db& db) {
  TRY(db.exec("DELETE FROM search_words"));
  auto st = TRY(db.prepare("SELECT content, tags, project FROM memories"));
  while (TRY(st.next())) TRY(add_search_words(db, st.text(0), st.text(1), st.text(2)));
  return {};
}

}  // namespace

void register_search_schema(MigrationRegistry& registry) {
  registry.add({{"search.1", std::string(R"sql(
DROP TABLE memories_fts;
CREATE TABLE search_words (word TEXT PRIMARY KEY) WITHOUT ROWID;
)sql") + kCreateIndex + ";\n" + kRebuild +
                                 ";"}});
}

Result<void> rebuild_search_index(Db& db) {
  return db.write([&]() -> Result<void> {
    if (!TRY(query_int(db, "SELECT count(*) FROM sqlite_master WHERE name = 'memories_fts'"))) {
      TRY(db.exec(kCreateIndex));
    }
    TRY(db.exec(kRebuild));
    return fill_vocabulary(db);
  });
}

Result<void> ensure_search_index(Db& db) {
  if (TRY(index_matches_records(db)) && TRY(vocabulary_filled(db))) return {};
  return db.write([&]() -> Result<void> {
    // Another process may have repaired it meanwhile.
    if (!TRY(index_matches_records(db))) {
      if (!TRY(query_int(db, "SELECT count(*) FROM sqlite_master WHERE name = 'memories_fts'")))
        TRY(db.exec(kCreateIndex));
      TRY(db.exec(kRebuild));
      return fill_vocabulary(db);
    }
    if (!TRY(vocabulary_filled(db))) return fill_vocabulary(db);
    return {};
  });
}

Result<void> add_search_words(Db& db, const std::string& content, const std::string& tags,
                              const std::string& project) {
  auto ins = TRY(db.cached("INSERT OR IGNORE INTO search_words(word) VALUES (?1)"));
  for (const auto* text : {&content, &tags, &project}) {
    for (const auto& w : TRY(folded_words(db.handle(), *text))) {
      if (w.size() < 3) continue;  // too short to be corrected
      ins->reset();
      TRY(ins->bind(1, w).run());
    }
  }
  return {};
}

}  // namespace vorlo::store
