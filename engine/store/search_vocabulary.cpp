/*
 * Keeps the vocabulary table search_words, which counts for each folded word of three bytes or
 * more the records holding it, and reads it to correct typos. Counts change in three ways. The SQL
 * function vorlo_vocabulary, fired by the update and delete triggers, adds or takes one per
 * distinct word of its texts and then deletes rows at zero or below. NewWords gathers the words of
 * new records in a map and writes each distinct word once with its total. count_record_words adds
 * one per word of a record a rebuild copies. Both the triggers and NewWords::add skip a record
 * whose seq lies below a search_rebuild cursor.
 */
#include "store/search_vocabulary.h"

#include <algorithm>
#include <memory>

#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

// Leading bytes a typo is taken to leave intact by the prefix scan. Only words longer than this
// (four bytes or more) are corrected, and the variants drop one of these bytes or swap two
// adjacent bytes among the first four.
constexpr size_t kKeptLetters = 3;
// Vocabulary words read at most by one scan for a typo.
constexpr int kScanned = 512;
// Shorter words are too short to be corrected: the vocabulary leaves them out.
constexpr size_t kShortestWord = 3;

// One row per distinct word per call, so a record adds at most one to a word however often it uses
// it.
constexpr const char* kAddWord =
    "INSERT INTO search_words(word, records) VALUES (?1, 1)"
    " ON CONFLICT(word) DO UPDATE SET records = records + 1";
// A word absent from the table matches no row and is left alone.
constexpr const char* kTakeWord = "UPDATE search_words SET records = records - 1 WHERE word = ?1";
// Runs only after every take, so only words that reached zero, that is words no record holds any
// longer, are deleted.
constexpr const char* kDropWord = "DELETE FROM search_words WHERE word = ?1 AND records <= 0";

// Each word of three bytes or more once, in the order of the table's key.
std::vector<std::string> vocabulary_words(std::vector<std::string> words) {
  // Short words go first; sorting then makes duplicates adjacent for unique:
  // {"chat","le","abc","chat"} gives {"abc","chat"}. Sizes are in bytes, so "été" (five bytes)
  // stays.
  std::erase_if(words, [](const std::string& w) { return w.size() < kShortestWord; });
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Words shared by several texts (content and tags) count once, because duplicates are removed
// after merging. The first text whose folding fails stops the whole call with its error.
Result<std::vector<std::string>> record_words(sqlite3* db,
                                              const std::vector<std::string_view>& texts) {
  std::vector<std::string> words;
  for (const auto text : texts)
    for (auto& w : TRY(folded_words(db, text))) words.push_back(std::move(w));
  return vocabulary_words(std::move(words));
}

// Runs `sql` once per word (bound to ?1); an SQLite result code.
int run_per_word(sqlite3* db, const char* sql, const std::vector<std::string>& words) {
  // The unique_ptr finalizes the statement on every return. When prepare fails, the loop breaks at
  // once and that code is returned; an empty list returns prepare's own code.
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, sqlite3_finalize);
  for (const auto& w : words) {
    if (rc != SQLITE_OK) break;
    // SQLITE_STATIC binds without copying; w stays alive through the step and reset that follow.
    sqlite3_bind_text(raw, 1, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
    rc = sqlite3_step(raw);
    // DONE is the success of a write. It is mapped to OK so the loop goes on; any other step code
    // ends it.
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_reset(raw);
  }
  return rc;
}

// Called from triggers: argv[0] gives the direction and the others are texts. A NULL column reads
// as empty text and so adds no word.
void vocabulary_function(sqlite3_context* out, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(out);
  std::vector<std::string_view> texts;
  for (int i = 1; i < argc; ++i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
    texts.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[i])));
  }
  auto words = record_words(db, texts);
  if (!words) return sqlite3_result_error(out, words.error().c_str(), -1);
  int rc = SQLITE_OK;
  // Only the sign is used: 1 counts, while -1 or 0 uncounts.
  if (sqlite3_value_int(argv[0]) > 0) {
    rc = run_per_word(db, kAddWord, *words);
  } else {
    rc = run_per_word(db, kTakeWord, *words);
    // A failed take skips the drops. The error code then fails the statement that fired the
    // trigger.
    if (rc == SQLITE_OK) rc = run_per_word(db, kDropWord, *words);
  }
  if (rc != SQLITE_OK) return sqlite3_result_error_code(out, rc);
  sqlite3_result_null(out);
}

// The cached statement may come back already stepped, so it is reset before each bind.
Result<void> add_words(Db& db, const std::vector<std::string>& words) {
  auto add = TRY(db.cached(kAddWord));
  for (const auto& w : words) {
    add->reset();
    TRY(add->bind(1, w).run());
  }
  return {};
}

}  // namespace

// The delete trigger guards its whole body with WHEN, while the update trigger checks old and new
// separately. The uncount of old texts runs before the count of new ones. Tracing a word held by
// this record only and kept by the update: take gives 0, drop deletes the row, and add inserts it
// again with 1.
const char* const kVocabularyTriggers = R"sql(
CREATE TRIGGER search_words_ad AFTER DELETE ON memories
WHEN NOT EXISTS (SELECT 1 FROM search_rebuild WHERE old.seq < cursor) BEGIN
  SELECT vorlo_vocabulary(-1, old.content, old.tags, old.project);
END;
CREATE TRIGGER search_words_au AFTER UPDATE OF content, tags, project ON memories BEGIN
  SELECT vorlo_vocabulary(-1, old.content, old.tags, old.project)
  WHERE NOT EXISTS (SELECT 1 FROM search_rebuild WHERE old.seq < cursor);
  SELECT vorlo_vocabulary(1, new.content, new.tags, new.project)
  WHERE NOT EXISTS (SELECT 1 FROM search_rebuild WHERE new.seq < cursor);
END;
)sql";

// Variadic (-1) so the triggers can pass any number of texts; no user data and no destructor.
Result<void> register_vocabulary_function(sqlite3* db) {
  const int rc = sqlite3_create_function_v2(db, "vorlo_vocabulary", -1, SQLITE_UTF8, nullptr,
                                            vocabulary_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return {};
}

Result<void> NewWords::add(Db& db, int64_t seq, std::vector<std::string> words) {
  // A seq below the cursor of a rebuild under way is counted when the rebuild copies it.
  auto later = TRY(db.cached("SELECT 1 FROM search_rebuild WHERE ?1 < cursor"));
  // The check comes first, so a skipped record leaves records_ untouched.
  if (TRY(later->bind(1, seq).next())) return {};
  // records_ maps each word to the number of new records holding it; vocabulary_words makes each
  // record add one at most.
  for (auto& w : vocabulary_words(std::move(words))) ++records_[std::move(w)];
  return {};
}

Result<void> NewWords::write(Db& db) {
  // Sorts pointers to the map's entries rather than copying its strings.
  std::vector<const std::pair<const std::string, int64_t>*> sorted;
  sorted.reserve(records_.size());
  for (const auto& entry : records_) sorted.push_back(&entry);
  // In the order of the table's key, so that each page is read once.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  auto add =
      TRY(db.cached("INSERT INTO search_words(word, records) VALUES (?1, ?2)"
                    " ON CONFLICT(word) DO UPDATE SET records = records + excluded.records"));
  for (const auto* entry : sorted) {
    add->reset();
    TRY(add->bind(1, entry->first).bind(2, entry->second).run());
  }
  // Cleared only after every row is written. A failed row returns early and leaves the map whole.
  records_.clear();
  return {};
}

Result<void> count_record_words(Db& db, std::vector<std::string> words) {
  return add_words(db, vocabulary_words(std::move(words)));
}

bool one_edit_apart(std::string_view a, std::string_view b) {
  // Makes a the shorter one; i is then the length of the common prefix.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  // a is a prefix of b: an extra last byte, or identical strings (sizes equal), both give true.
  if (i == a.size()) return b.size() - a.size() <= 1;
  // One byte inserted in b at i: "chat" and "chaat" differ at 3, and "t" equals "t".
  if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);
  if (a.substr(i + 1) == b.substr(i + 1)) return true;  // changed
  // Adjacent swap at i: "chat" and "caht" differ at 1, with a[1]=b[2]='h' and a[2]=b[1]='a', and
  // the rest "t" matches.
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);  // swapped
}

Result<std::optional<std::vector<std::string>>> words_beginning(Db& db, const std::string& word,
                                                                size_t max) {
  // Past every word that begins with it: no byte of UTF-8 text is 0xFF.
  auto st =
      TRY(db.cached("SELECT word FROM search_words WHERE word > ?1 AND word < ?1 || x'FF'"
                    " LIMIT ?2"));
  // `word > ?1` leaves the word itself out. Reading max+1 rows tells exactly max from more: with
  // max=2, three rows give nullopt.
  st->bind(1, word).bind(2, static_cast<int64_t>(max) + 1);
  std::vector<std::string> out;
  while (TRY(st->next())) out.push_back(st->text(0));
  if (out.size() > max) return std::optional<std::vector<std::string>>{};
  return std::optional{out};
}

Result<std::vector<std::string>> typo_neighbours(Db& db, const std::string& word, size_t max) {
  std::vector<std::string> out;
  // Words of three bytes or fewer, or a max of zero, get no neighbour.
  if (word.size() < kKeptLetters + 1 || max == 0) return out;
  // Ignores the word itself and repeats; returns false once out holds max, which stops every later
  // step.
  auto keep = [&](std::string_view w) {
    if (w != word && std::find(out.begin(), out.end(), w) == out.end()) out.emplace_back(w);
    return out.size() < max;
  };
  // Reads kScanned words at most of those that begin with the word's first `kept` bytes; true
  // when more were left unread.
  bool full = false;
  auto scan = [&](size_t kept) -> Result<bool> {
    auto st =
        TRY(db.cached("SELECT word FROM search_words WHERE word >= ?1 AND word < ?1 || x'FF'"
                      " LIMIT ?2"));
    st->bind(1, std::string_view(word).substr(0, kept)).bind(2, kScanned + 1);
    // read counts every row, including those the length filter skips, so a scan reads at most
    // kScanned+1 rows.
    for (int read = 0; TRY(st->next());) {
      if (++read > kScanned) return true;
      const std::string_view w = st->text_view(0);
      // Only lengths within one byte can be one edit away: for "python" (six bytes) that means
      // five to seven bytes.
      if (w.size() + 1 < word.size() || w.size() > word.size() + 1) continue;
      if (one_edit_apart(word, w) && !keep(w)) {
        full = true;
        return false;
      }
    }
    return false;
  };
  // Past kScanned words sharing the first letters, those that share the first half.
  if (TRY(scan(kKeptLetters)) && !full) TRY(scan(std::max(kKeptLetters + 1, word.size() / 2)));
  if (full) return out;
  std::vector<std::string> variants;
  // Words with an extra byte among the first three, which the prefix scans miss: "python" gives
  // "ython", "pthon" and "pyhon".
  for (size_t i = 0; i < kKeptLetters; ++i)
    variants.push_back(word.substr(0, i) + word.substr(i + 1));
  // Swaps of byte pairs (0,1), (1,2) and (2,3); the word holds at least four bytes, so w[i+1]
  // stays in range. "python" gives "yption", "ptyhon" and "pyhton".
  for (size_t i = 0; i < kKeptLetters; ++i) {
    std::string w = word;
    std::swap(w[i], w[i + 1]);
    variants.push_back(w);
  }
  auto st = TRY(db.cached("SELECT 1 FROM search_words WHERE word = ?1"));
  for (const auto& v : variants) {
    st->reset();
    // An exact match per variant. A variant equal to the word, as "aaaa" swapped, is dropped by
    // keep.
    if (TRY(st->bind(1, v).next()) && !keep(v)) break;
  }
  return out;
}

}  // namespace vorlo::store
