/*
 * Reads and writes memory records on a connection and keeps their tags, text keys and search index
 * in step. Every write goes through write_batch, which opens one write transaction, lets the
 * caller add or replace rows, then indexes each newly added row and writes its vocabulary before
 * the commit. normalise fills defaults and cleans tags before a row is written; read_row turns a
 * row selected with kRecordColumns back into a Memory.
 */
#include "store/memories.h"

#include <algorithm>
#include <set>

#include "base/utf8.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "store/memory_batch.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"

namespace vorlo::store {

// FNV-1a over the project, one 0xFF byte, then the content; the separator keeps ("ab", "c") and
// ("a", "bc") from hashing the same bytes. Different pairs can still share a key.
int64_t text_key(const std::string& project, const std::string& content) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  };
  mix(project);
  h = (h ^ 0xFF) * 1099511628211ull;
  mix(content);
  return static_cast<int64_t>(h);
}

nlohmann::json to_json(const Memory& m) {
  return {{"id", m.id},
          {"content", m.content},
          {"project", m.project},
          {"type", m.type},
          {"importance", m.importance},
          {"tags", m.tags},
          {"created_at", m.created_at}};
}

namespace memories {
namespace {

// Column 0 is seq, which collect reads on its own. Tags are stored as JSON text: anything that is
// not an array gives no tags, and non-string items are dropped.
Memory read_row(const Stmt& st) {
  Memory m;
  m.id = st.text(1);
  m.content = st.text(2);
  m.project = st.text(3);
  m.type = st.text(4);
  m.importance = static_cast<int>(st.integer(5));
  auto tags = core::read_json_or_discarded(st.text(6));
  if (tags.is_array())
    for (const auto& t : tags)
      if (t.is_string()) m.tags.push_back(t.get<std::string>());
  m.created_at = st.text(7);
  m.archived = st.integer(8) != 0;
  return m;
}

Result<std::vector<Memory>> collect(Stmt& st, std::vector<int64_t>* seqs = nullptr) {
  std::vector<Memory> out;
  while (TRY(st.next())) {
    out.push_back(read_row(st));
    if (seqs) seqs->push_back(st.integer(0));
  }
  return out;
}

// Running it again on a normalised record changes nothing. Importance is clamped, so 0 becomes 1
// and 42 becomes 10; empty and repeated tags are dropped in first-seen order, so {"a", "", "b",
// "a"} becomes {"a", "b"}. One tag that is not valid UTF-8 fails the whole record.
Result<void> normalise(Memory& m) {
  if (m.id.empty()) m.id = TRY(core::new_id());
  if (m.created_at.empty()) m.created_at = core::now_iso();
  if (m.type.empty()) m.type = "note";
  m.importance = std::clamp(m.importance, kMinImportance, kMaxImportance);
  std::vector<std::string> tags;
  std::set<std::string> seen;
  for (auto& t : m.tags) {
    if (!utf8::is_valid(t)) return fail("étiquette refusée : son texte n'est pas en UTF-8 valide");
    if (!t.empty() && seen.insert(t).second) tags.push_back(t);
  }
  m.tags = std::move(tags);
  return {};
}

Result<void> write_tags(Db& db, int64_t seq, const std::vector<std::string>& tags) {
  auto del = TRY(db.cached("DELETE FROM memory_tags WHERE seq = ?1"));
  TRY(del->bind(1, seq).run());
  auto ins = TRY(db.cached("INSERT OR IGNORE INTO memory_tags(seq, tag) VALUES (?1, ?2)"));
  for (const auto& t : tags) {
    // Reset so the statement can be bound and stepped again for the next tag.
    ins->reset();
    TRY(ins->bind(1, seq).bind(2, t).run());
  }
  return {};
}

}  // namespace

Result<void> Batch::add_row(const Memory& m) {
  Entry e{.content = m.content, .tags = nlohmann::json(m.tags).dump(), .project = m.project};
  DocumentWords read;  // a rebuild's new index reads the row through its trigger
  auto st = TRY(db_.cached(
      "INSERT INTO memories(id, content, project, type, importance, tags, created_at, archived,"
      " text_key) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  st->bind(1, m.id).bind(2, m.content).bind(3, m.project).bind(4, m.type).bind(5, m.importance);
  st->bind(6, e.tags).bind(7, m.created_at).bind(8, m.archived ? 1 : 0);
  st->bind(9, text_key(m.project, m.content));
  TRY(st->run());
  // Read at once, before write_tags, whose inserts would change the last inserted rowid.
  e.seq = db_.last_insert_rowid();
  TRY(write_tags(db_, e.seq, m.tags));
  e.words = std::move(read.words);
  entries_.push_back(std::move(e));
  return {};
}

Result<void> Batch::index() {
  // After every row of the batch: no statement savepoint falls between the index's inserts.
  auto fts = TRY(db_.cached(
      "INSERT INTO memories_fts(rowid, content, tags, project) VALUES (?1, ?2, ?3, ?4)"));
  NewWords words;
  // e.words already holds the words read as the row went in; the words read by this insert are
  // appended, and each seq's words go to the vocabulary, written together at the end.
  for (auto& e : entries_) {
    DocumentWords read;  // the words the index reads, for the vocabulary
    fts->reset();
    TRY(fts->bind(1, e.seq).bind(2, e.content).bind(3, e.tags).bind(4, e.project).run());
    e.words.insert(e.words.end(), std::make_move_iterator(read.words.begin()),
                   std::make_move_iterator(read.words.end()));
    TRY(words.add(db_, e.seq, std::move(e.words)));
  }
  entries_.clear();
  return words.write(db_);
}

Result<Memory> Batch::insert(Memory m) {
  TRY(normalise(m));
  TRY(add_row(m));
  return m;
}

// An existing record is updated in place by its seq, so the seq stays and the record is not queued
// for index().
Result<Memory> Batch::upsert(Memory m) {
  TRY(normalise(m));
  auto find = TRY(db_.cached("SELECT seq FROM memories WHERE id = ?1"));
  if (!TRY(find->bind(1, m.id).next())) {
    TRY(add_row(m));
    return m;
  }
  const int64_t seq = find->integer(0);
  auto st =
      TRY(db_.cached("UPDATE memories SET content=?2, project=?3, type=?4, importance=?5, tags=?6,"
                     " created_at=?7, archived=?8, text_key=?9 WHERE seq=?1"));
  st->bind(1, seq).bind(2, m.content).bind(3, m.project).bind(4, m.type);
  const std::string tags = nlohmann::json(m.tags).dump();
  st->bind(5, m.importance).bind(6, tags).bind(7, m.created_at);
  st->bind(8, m.archived ? 1 : 0).bind(9, text_key(m.project, m.content));
  TRY(st->run());  // the index and the vocabulary follow by their triggers
  TRY(write_tags(db_, seq, m.tags));
  return m;
}

Result<void> write_batch(Db& db, const std::function<Result<void>(Batch&)>& fn) {
  // When fn fails the transaction rolls back and the batch, with its unindexed entries, is
  // dropped; index() runs only after fn succeeds.
  return db.write([&]() -> Result<void> {
    Batch batch(db);
    TRY(fn(batch));
    return batch.index();
  });
}

Result<Memory> insert(Db& db, Memory m) {
  // Normalised here so the returned record carries the generated id and date; the batch normalises
  // its copy again without change.
  TRY(normalise(m));
  TRY(write_batch(db, [&](Batch& b) -> Result<void> {
    TRY(b.insert(m));
    return {};
  }));
  return m;
}

Result<Memory> upsert(Db& db, Memory m) {
  TRY(normalise(m));
  TRY(write_batch(db, [&](Batch& b) -> Result<void> {
    m = TRY(b.upsert(std::move(m)));
    return {};
  }));
  return m;
}

Result<std::optional<Memory>> get(Db& db, const std::string& id) {
  auto st =
      TRY(db.prepare(std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE m.id = ?1"));
  st.bind(1, id);
  auto rows = TRY(collect(st));
  if (rows.empty()) return std::optional<Memory>{};
  return std::optional<Memory>{std::move(rows.front())};
}

Result<bool> exists(Db& db, const std::string& id) {
  auto st = TRY(db.cached("SELECT 1 FROM memories WHERE id = ?1"));
  return st->bind(1, id).next();
}

Result<bool> same_text_exists(Db& db, const std::string& project, const std::string& content) {
  auto st = TRY(db.cached("SELECT content, project FROM memories WHERE text_key = ?1"));
  st->bind(1, text_key(project, content));
  // Rows sharing the key may hold other text, so content and project are compared exactly.
  while (TRY(st->next()))
    if (st->text(0) == content && st->text(1) == project) return true;
  return false;
}

Result<bool> remove(Db& db, const std::string& id) {
  bool removed = false;
  TRY(db.write([&]() -> Result<void> {
    auto st = TRY(db.prepare("DELETE FROM memories WHERE id = ?1"));
    TRY(st.bind(1, id).run());
    // Read inside the transaction right after the delete; zero means no record had that id.
    removed = db.changes() > 0;
    return {};
  }));
  return removed;
}

Result<Stmt> list_rows(Db& db, const ListQuery& q) {
  // "WHERE 1" lets each filter be appended with AND. The limit is ?1 and the project ?2, bound
  // only when its clause is present: a project without archived records gives "WHERE 1 AND
  // m.archived = 0 AND m.project = ?2".
  std::string sql = std::string("SELECT ") + kRecordColumns + " FROM memories m WHERE 1";
  if (!q.include_archived) sql += " AND m.archived = 0";
  if (!q.project.empty()) sql += " AND m.project = ?2";
  sql += " ORDER BY m.created_at DESC, m.seq DESC LIMIT ?1";
  auto st = TRY(db.prepare(sql));
  st.bind(1, q.limit);
  if (!q.project.empty()) st.bind(2, q.project);
  return st;
}

std::string export_sql(bool one_project, bool include_archived) {
  // Each part fixes archived to a literal 0 or 1, and both parts use the same ?1, so the project
  // is bound once for the union.
  auto part = [&](int archived) {
    std::string sql = std::string("SELECT ") + kRecordColumns +
                      " FROM memories m WHERE m.archived = " + std::to_string(archived);
    if (one_project) sql += " AND m.project = ?1";
    return sql;
  };
  std::string rows = part(0);
  if (include_archived) rows += " UNION ALL " + part(1);
  return "SELECT * FROM (" + rows + ") ORDER BY created_at DESC, seq DESC";
}

Result<Stmt> export_rows(Db& db, const std::string& project, bool include_archived) {
  auto st = TRY(db.prepare(export_sql(!project.empty(), include_archived)));
  if (!project.empty()) st.bind(1, project);
  return st;
}

// Column 0 (seq) is not read into the record.
Memory row_memory(const Stmt& row) { return read_row(row); }

Result<std::vector<Memory>> list(Db& db, const ListQuery& q) {
  auto st = TRY(list_rows(db, q));
  return collect(st);
}

}  // namespace memories
}  // namespace vorlo::store
