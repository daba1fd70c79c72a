#pragma once
// The full-text index's tokenizer, "vorlo_words": the words unicode61 finds, lower case, each
// given as itself without accents and, at the same position, as its French and English stems
// (Snowball), without accents too: "chevaux" is also "cheval", "nageait" also "nag", like
// "nager". Queries go through it as well, so a query word matches any of its forms. A prefix
// query ("pyth" *) looks for the word alone, as do the tokenizer's "words" mode (its argument
// "words") and the vocabulary of typed words (search_words).
//
// It lives in the program: every connection registers it (Db::open). A sqlite3 shell opened on
// the store reads every table but the index, and cannot change `memories` (its triggers update
// the index); nothing of ours needs that shell.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorlo::store {

inline constexpr const char* kSearchTokenizer = "vorlo_words";

// The connection's FTS5 interface.
Result<fts5_api*> fts5_api_of(sqlite3* db);

// Registers vorlo_words on the connection.
Result<void> register_search_tokenizer(sqlite3* db);

// While one lives on a thread, the words of the documents vorlo_words reads there for an index
// are added to it as folded_words() gives them: a record's words are read once for its index
// entry and its vocabulary.
class DocumentWords {
 public:
  DocumentWords();
  ~DocumentWords();
  DocumentWords(const DocumentWords&) = delete;
  DocumentWords& operator=(const DocumentWords&) = delete;

  std::vector<std::string> words;

 private:
  DocumentWords* outer_;
};

// The words of the text as the index holds them, without their stems: lower case, no accents.
Result<std::vector<std::string>> folded_words(sqlite3* db, std::string_view text);
// The forms of each word of the text as the index holds them: the word, then its stems.
Result<std::vector<std::vector<std::string>>> word_forms(sqlite3* db, std::string_view text);

}  // namespace vorlo::store
