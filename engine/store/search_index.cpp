#include "store/search_index.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "store/memories.h"
#include "store/search_rebuild.h"
#include "store/search_rebuilder.h"
#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

// The number of records the index holds: the first varint of its averages record (empty while
// the index has never held one).
Result<int64_t> indexed_rows(Db& db) {
  auto st = TRY(db.prepare("SELECT block FROM memories_fts_data WHERE id = 1"));
  if (!TRY(st.next())) return 0;
  const std::string_view block = st.text_view(0);  // bytes as they are: text() would mend them
  if (block.empty()) return 0;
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

// What the index lacks, if anything: none when it is read through vorlo_words, holds every
// record and its vocabulary is filled.
Result<std::optional<OldIndex>> index_fault(Db& db) {
  if (!TRY(index_matches_records(db))) return OldIndex::kUnusable;
  const int64_t ours = TRY(query_int(
      db,
      "SELECT count(*) FROM sqlite_master WHERE name = 'memories_fts' AND sql LIKE '%tokenize="
      "''vorlo_words''%'"));
  if (!ours || !TRY(vocabulary_filled(db))) return OldIndex::kWhole;
  return std::optional<OldIndex>{};
}

}  // namespace

void register_search_schema(MigrationRegistry& registry) {
  registry.add({{"search.1", "CREATE TABLE search_words (word TEXT PRIMARY KEY) WITHOUT ROWID"}});
  register_search_rebuild_schema(registry);
}

Result<void> ensure_search_index(Db& db, int batch) {
  if (!TRY(search_rebuild_state(db))) {
    const auto fault = TRY(index_fault(db));
    if (!fault) return {};
    TRY(begin_search_rebuild(db, *fault));
  }
  // A rebuild of one batch or less ends here: the store opens with its index whole.
  if (!TRY(rebuild_left_at_most(db, batch))) return {};
  while (!TRY(rebuild_search_batch(db, batch))) {
  }
  return {};
}

Result<bool> search_index_serving(Db& db) {
  const auto state = TRY(search_rebuild_state(db));
  return !state || state->serving;
}

Result<void> rebuild_damaged_search_index(Db& db) {
  TRY(begin_search_rebuild(db, OldIndex::kUnusable));
  signal_search_rebuild();
  return {};
}

Result<void> add_search_words(Db& db, const std::string& content, const std::string& tags,
                              const std::string& project) {
  std::vector<std::string> words;
  for (const auto* text : {&content, &tags, &project})
    for (auto& w : TRY(folded_words(db.handle(), *text)))
      if (w.size() >= 3) words.push_back(std::move(w));  // shorter: too short to be corrected
  // Each word once, in the order of the table's key.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  auto ins = TRY(db.cached("INSERT OR IGNORE INTO search_words(word) VALUES (?1)"));
  for (const auto& w : words) {
    ins->reset();
    TRY(ins->bind(1, w).run());
  }
  return {};
}

}  // namespace vorlo::store
