#include "store/search_vocab.h"

#include "store/search_rank.h"

namespace vorlo::store {
namespace {

// The index's tokenizer, as memories_fts declares it (core_schema.cpp).
constexpr const char* kTokenizer = "unicode61";
constexpr const char* kTokenizerArgs[] = {"remove_diacritics", "2"};

// One row per indexed word instance; read with a lower bound on term, it starts at that term
// without reading the matches before it.
constexpr const char* kTermsTable =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.vorlo_index_terms"
    " USING fts5vocab(main, memories_fts, instance)";
constexpr const char* kNextTerm =
    "SELECT term FROM temp.vorlo_index_terms WHERE term >= ?1 AND term < ?2 LIMIT 1";

int add_token(void* out, int, const char* token, int size, int, int) {
  static_cast<std::vector<std::string>*>(out)->emplace_back(token, static_cast<size_t>(size));
  return SQLITE_OK;
}

}  // namespace

Result<void> prepare_search(Db& db) {
  if (db.cached(kNextTerm)) return {};
  // First search on this connection.
  if (auto r = register_search_rank(db); !r) return r;
  if (auto r = db.exec(kTermsTable); !r) return r;
  if (auto st = db.cached(kNextTerm); !st) return fail(st.error());
  return {};
}

Result<std::vector<std::string>> index_tokens(Db& db, std::string_view text) {
  auto api = fts5_interface(db);
  if (!api) return fail(api.error());
  void* context = nullptr;
  fts5_tokenizer tokenizer{};
  if ((*api)->xFindTokenizer(*api, kTokenizer, &context, &tokenizer) != SQLITE_OK)
    return fail("tokenizer unicode61 indisponible");
  Fts5Tokenizer* t = nullptr;
  if (tokenizer.xCreate(context, const_cast<const char**>(kTokenizerArgs), 2, &t) != SQLITE_OK)
    return fail("tokenizer unicode61 indisponible");
  std::vector<std::string> out;
  int rc = tokenizer.xTokenize(t, &out, FTS5_TOKENIZE_QUERY, text.data(),
                               static_cast<int>(text.size()), add_token);
  tokenizer.xDelete(t);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return out;
}

Result<std::optional<std::vector<std::string>>> index_forms(Db& db, std::string_view word,
                                                            size_t max) {
  auto tokens = index_tokens(db, word);
  if (!tokens) return fail(tokens.error());
  std::vector<std::string> forms;
  if (tokens->empty()) return std::optional{forms};
  if (tokens->size() > 1) return std::optional<std::vector<std::string>>{};
  const std::string& term = tokens->front();
  // Past every term that begins with it: its last byte raised (no byte of UTF-8 text is 0xFF).
  std::string end = term;
  end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  std::string from = term;
  while (true) {
    auto st = TRY(db.cached(kNextTerm));
    if (!TRY(st->bind(1, from).bind(2, end).next())) return std::optional{forms};
    if (forms.size() == max) return std::optional<std::vector<std::string>>{};
    forms.push_back(st->text(0));
    // The least text above this term: no term holds a byte below 0x01.
    from = forms.back() + '\x01';
  }
}

}  // namespace vorlo::store
