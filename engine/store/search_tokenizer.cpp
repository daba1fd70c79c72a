/*
 * Provides an FTS5 tokenizer that runs SQLite's unicode61 with accents kept and emits each word as
 * its accent-free form. At the same position it also emits that word's distinct French and English
 * Snowball stems; the words-only mode and prefix queries emit the accent-free form alone. Each
 * Instance owns two unicode61 instances, two stemmers and a bounded cache of worked-out forms. A
 * thread-local stack of DocumentWords lets a caller collect the words an indexing instance reads.
 * Per-thread instances that never collect serve folded_words and word_forms outside any index.
 */
#include "store/search_tokenizer.h"

#include <libstemmer.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorlo::store {
namespace {

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// A word's forms, worked out once and kept: stemming is most of the cost of a word, and the
// words of a store repeat.
struct Forms {
  std::string plain;               // lower case, accents removed
  std::vector<std::string> stems;  // distinct, none equal to plain
  bool stemmed = false;            // false: plain only was needed so far
};

struct WordHash {
  using is_transparent = void;
  // Together with std::equal_to<>, is_transparent lets the cache be searched with a string_view
  // without building a std::string.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Words kept per instance; past this many the cache starts again, which keeps a connection's
// memory bounded and the frequent words in it.
constexpr size_t kCachedWords = 4096;

struct Instance {
  std::unordered_map<std::string, Forms, WordHash, std::equal_to<>> cache;
  fts5_tokenizer unicode{};
  Fts5Tokenizer* plain = nullptr;  // lower case, accents kept: what the stemmers read
  Fts5Tokenizer* fold = nullptr;   // lower case, accents removed
  sb_stemmer* french = nullptr;
  sb_stemmer* english = nullptr;
  bool words_only = false;
  bool indexes = true;  // false: an instance of folded_words() or word_forms()

  // Frees only what create got to build, so deleting an instance left half built by a failed
  // create releases just what it holds.
  ~Instance() {
    if (plain) unicode.xDelete(plain);
    if (fold) unicode.xDelete(fold);
    if (french) sb_stemmer_delete(french);
    if (english) sb_stemmer_delete(english);
  }
};

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

int append_token(void* out, int, const char* token, int size, int, int) {
  static_cast<std::string*>(out)->append(token, static_cast<size_t>(size));
  return SQLITE_OK;
}

std::string folded(Instance& in, std::string_view s) {
  if (ascii(s)) return std::string(s);
  std::string out;
  in.unicode.xTokenize(in.fold, &out, FTS5_TOKENIZE_DOCUMENT, s.data(), static_cast<int>(s.size()),
                       append_token);
  // The fold instance's tokens are joined with nothing between them; a text that yields no token
  // keeps its input unchanged.
  return out.empty() ? std::string(s) : out;
}

std::string stem(sb_stemmer* stemmer, std::string_view s) {
  const sb_symbol* out = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(s.data()),
                                         static_cast<int>(s.size()));
  // The stemmer's buffer is overwritten by its next call, so the result is copied at once. A null
  // result becomes an empty string, which forms_of drops.
  if (!out) return {};
  return {reinterpret_cast<const char*>(out), static_cast<size_t>(sb_stemmer_length(stemmer))};
}

// The innermost DocumentWords alive on this thread, or null when there is none.
thread_local DocumentWords* document_words = nullptr;

struct Pass {
  Instance* in;
  void* context;
  TokenCallback emit;
  bool word_alone;
  std::vector<std::string>* seen;  // where the document's words go, if anywhere
};

Forms& forms_of(Instance& in, std::string_view word, bool with_stems) {
  auto it = in.cache.find(word);
  if (it == in.cache.end()) {
    // The whole cache is dropped at the limit, not one entry. A Forms reference from an earlier
    // call is invalid after this.
    if (in.cache.size() >= kCachedWords) in.cache.clear();
    it = in.cache.emplace(std::string(word), Forms{}).first;
    it->second.plain = folded(in, word);
  }
  Forms& f = it->second;
  if (!with_stems || f.stemmed) return f;
  // Each stemmer reads the accented word, and its stem is folded afterwards. When folding changed
  // the word, the accent-free form is stemmed too; otherwise the last two slots stay empty.
  std::array<std::string, 4> forms = {folded(in, stem(in.french, word)),
                                      folded(in, stem(in.english, word))};
  if (f.plain != word) {
    forms[2] = stem(in.french, f.plain);
    forms[3] = stem(in.english, f.plain);
  }
  for (size_t i = 0; i < forms.size(); ++i) {
    // Empty slots, stems equal to plain and repeats of an earlier slot are skipped, so two
    // languages giving one stem store it once.
    bool repeated = forms[i].empty() || forms[i] == f.plain;
    for (size_t j = 0; j < i && !repeated; ++j) repeated = forms[j] == forms[i];
    if (!repeated) f.stems.push_back(forms[i]);
  }
  f.stemmed = true;
  return f;
}

int on_word(void* p, int, const char* token, int size, int start, int end) {
  auto& pass = *static_cast<Pass*>(p);
  const std::string_view word(token, static_cast<size_t>(size));
  // unicode61 gives ASCII words in lower case already: nothing to fold, nothing to keep.
  if (pass.word_alone && ascii(word)) return pass.emit(pass.context, 0, token, size, start, end);
  const Forms& f = forms_of(*pass.in, word, !pass.word_alone);
  if (pass.seen) pass.seen->push_back(f.plain);
  // The accent-free form takes the token's place, and the stems follow with FTS5_TOKEN_COLOCATED,
  // so a query matches the word through any of them. The first error from emit stops the word.
  int rc = pass.emit(pass.context, 0, f.plain.data(), static_cast<int>(f.plain.size()), start, end);
  if (rc != SQLITE_OK || pass.word_alone) return rc;
  for (const auto& stem : f.stems) {
    rc = pass.emit(pass.context, FTS5_TOKEN_COLOCATED, stem.data(), static_cast<int>(stem.size()),
                   start, end);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int create(void* api_ptr, const char** args, int nargs, Fts5Tokenizer** out) {
  auto* api = static_cast<fts5_api*>(api_ptr);
  auto in = std::make_unique<Instance>();
  void* context = nullptr;
  // The api arrives as the user data given at registration. Both inner instances come from the
  // built-in unicode61 and differ only in remove_diacritics: 0 keeps accents, 2 removes them.
  int rc = api->xFindTokenizer(api, "unicode61", &context, &in->unicode);
  if (rc != SQLITE_OK) return rc;
  const char* keep[] = {"remove_diacritics", "0"};
  const char* remove[] = {"remove_diacritics", "2"};
  rc = in->unicode.xCreate(context, keep, 2, &in->plain);
  if (rc == SQLITE_OK) rc = in->unicode.xCreate(context, remove, 2, &in->fold);
  if (rc != SQLITE_OK) return rc;
  in->french = sb_stemmer_new("french", "UTF_8");
  in->english = sb_stemmer_new("english", "UTF_8");
  // On any failure the unique_ptr deletes the partial instance. On success ownership passes to
  // FTS5, which hands it back to destroy.
  if (!in->french || !in->english) return SQLITE_NOMEM;
  for (int i = 0; i < nargs; ++i)
    if (std::string_view(args[i]) == "words") in->words_only = true;
  *out = reinterpret_cast<Fts5Tokenizer*>(in.release());
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer* t) { delete reinterpret_cast<Instance*>(t); }

int tokenize(Fts5Tokenizer* t, void* context, int flags, const char* text, int size,
             TokenCallback emit) {
  auto* in = reinterpret_cast<Instance*>(t);
  // Tokens of a prefix query get the same treatment as the words-only mode: the accent-free form
  // only, with no stems.
  Pass pass{in, context, emit, in->words_only || (flags & FTS5_TOKENIZE_PREFIX) != 0, nullptr};
  // Words are collected only while a DocumentWords is alive on this thread, and only when a
  // registered instance indexes a document with stems.
  if (document_words && in->indexes && !pass.word_alone && (flags & FTS5_TOKENIZE_DOCUMENT))
    pass.seen = &document_words->words;
  return in->unicode.xTokenize(in->plain, &pass, flags, text, size, on_word);
}

}  // namespace

// Objects nest: each remembers the one it hides and restores it when destroyed, so on a thread
// they must end in reverse order of creation.
DocumentWords::DocumentWords() : outer_(document_words) { document_words = this; }
DocumentWords::~DocumentWords() { document_words = outer_; }

Result<fts5_api*> fts5_api_of(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &raw, nullptr) != SQLITE_OK)
    return fail(sqlite3_errmsg(db));
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, sqlite3_finalize);
  fts5_api* api = nullptr;
  // fts5(?1) writes the API address through the pointer bound with type fts5_api_ptr. The step's
  // code is ignored; a pointer still null afterwards means FTS5 is unavailable.
  sqlite3_bind_pointer(raw, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  (void)sqlite3_step(raw);
  if (!api) return fail("FTS5 indisponible");
  return api;
}

Result<void> register_search_tokenizer(sqlite3* db) {
  auto* api = TRY(fts5_api_of(db));
  fts5_tokenizer tokenizer{create, destroy, tokenize};
  // The api is also passed as user data, which reaches create as its first argument.
  int rc = api->xCreateTokenizer(api, kSearchTokenizer, api, &tokenizer, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return {};
}

namespace {

// One instance per thread and mode: creating the stemmers costs more than a record's words.
Result<Instance*> thread_instance(sqlite3* db, bool words_only) {
  // Slot 1 holds the words-only instance and slot 0 the one with stems; each lives as long as the
  // thread. The connection of the first call supplies the FTS5 API they are built from.
  thread_local std::array<std::unique_ptr<Instance>, 2> instances;
  auto& in = instances[words_only ? 1 : 0];
  if (!in) {
    const char* args[] = {"words"};
    Fts5Tokenizer* t = nullptr;
    if (create(TRY(fts5_api_of(db)), args, words_only ? 1 : 0, &t) != SQLITE_OK)
      return fail("tokenizer vorlo_words indisponible");
    in.reset(reinterpret_cast<Instance*>(t));
    // Marked as not indexing, so tokenizing through it never fills a DocumentWords.
    in->indexes = false;
  }
  return in.get();
}

}  // namespace

Result<std::vector<std::string>> folded_words(sqlite3* db, std::string_view text) {
  auto* words = TRY(thread_instance(db, true));
  std::vector<std::string> out;
  // Collects one token per word: the accent-free form, or the word unchanged when it is ASCII.
  int rc = tokenize(reinterpret_cast<Fts5Tokenizer*>(words), &out, FTS5_TOKENIZE_DOCUMENT,
                    text.data(), static_cast<int>(text.size()),
                    [](void* found, int, const char* token, int size, int, int) {
                      static_cast<std::vector<std::string>*>(found)->emplace_back(
                          token, static_cast<size_t>(size));
                      return SQLITE_OK;
                    });
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return out;
}

Result<std::vector<std::vector<std::string>>> word_forms(sqlite3* db, std::string_view text) {
  auto* full = TRY(thread_instance(db, false));
  std::vector<std::vector<std::string>> out;
  int rc = tokenize(reinterpret_cast<Fts5Tokenizer*>(full), &out, FTS5_TOKENIZE_DOCUMENT,
                    text.data(), static_cast<int>(text.size()),
                    [](void* found, int flags, const char* token, int size, int, int) {
                      auto& words = *static_cast<std::vector<std::vector<std::string>>*>(found);
                      // A token without FTS5_TOKEN_COLOCATED starts a new word, and colocated
                      // stems join the last one. Each inner list therefore holds a word's
                      // accent-free form first, then its stems.
                      if (!(flags & FTS5_TOKEN_COLOCATED) || words.empty()) words.emplace_back();
                      words.back().emplace_back(token, static_cast<size_t>(size));
                      return SQLITE_OK;
                    });
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return out;
}

}  // namespace vorlo::store
