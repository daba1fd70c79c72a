#pragma once
// The vocabulary of the index (search_words: every word of three letters or more the records
// hold, lower case, without accents, with the number of records that hold it), read for the
// words a query word found nowhere stands for. A word leaves it with the last record holding it:
// memories::insert counts a new record's words, the triggers of search.3 follow updates and
// deletions (through vorlo_vocabulary(), registered on every connection), and a rebuild of the
// index counts them all again (store/search_rebuild.h).
//
// A query word found nowhere may be a typo: the words of the vocabulary one edit from it stand
// for it. Looked for cheaply, with a bounded number of words read whatever the vocabulary: the
// first words that begin with its first three letters, then, past those, the first that begin
// with its first half, and the words it gives with one of its first three letters dropped or two
// of its first four swapped. A letter changed or missing among the first three is not corrected.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/db.h"

namespace vorlo::store {

// search.3's triggers: the vocabulary follows updates and deletions of the records it counts.
extern const char* const kVocabularyTriggers;

// Registers vorlo_vocabulary(delta, text...) on the connection: adds `delta` to the count of each
// word of the texts (a word is counted once per call), and drops the words no record holds.
Result<void> register_vocabulary_function(sqlite3* db);

// The words of new records, counted inside their write and written together: one write for
// each distinct word.
class NewWords {
 public:
  // The words of a new record (those its index entries read, store/search_tokenizer.h's
  // DocumentWords), each counted once, unless a rebuild under way will count them.
  Result<void> add(Db& db, int64_t seq, std::vector<std::string> words);
  Result<void> write(Db& db);

 private:
  std::unordered_map<std::string, int64_t> records_;
};
// Counts the words of a record the rebuild copies.
Result<void> count_record_words(Db& db, std::vector<std::string> words);

// True when b is a with one byte added, removed or changed, or two adjacent bytes swapped.
bool one_edit_apart(std::string_view a, std::string_view b);

// The vocabulary's words that begin with `word`, itself left out; nullopt past `max` of them.
Result<std::optional<std::vector<std::string>>> words_beginning(Db& db, const std::string& word,
                                                                size_t max);

// At most `max` words of the vocabulary one edit from `word` (folded, four bytes or more).
Result<std::vector<std::string>> typo_neighbours(Db& db, const std::string& word, size_t max);

}  // namespace vorlo::store
