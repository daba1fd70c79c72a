// The vocabulary of the index holds the words some record holds, counted, whatever writes or
// rebuilds; the typo lookup reads a bounded part of it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "store/memories.h"
#include "store/memory_batch.h"
#include "store/search_rebuild.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

using Counts = std::map<std::string, int64_t>;

Counts vocabulary(Db& db) {
  Counts out;
  auto st = db.prepare("SELECT word, records FROM search_words").value();
  while (st.next().value()) out[st.text(0)] = st.integer(1);
  return out;
}

// What the vocabulary should hold: the words of three bytes or more of each record, once each.
Counts held_by_records(Db& db) {
  Counts out;
  auto st = db.prepare("SELECT content, tags, project FROM memories").value();
  while (st.next().value()) {
    std::set<std::string> words;
    for (int col = 0; col < 3; ++col) {
      const auto folded = folded_words(db.handle(), st.text(col)).value();
      for (const auto& w : folded)
        if (w.size() >= 3) words.insert(w);
    }
    for (const auto& w : words) ++out[w];
  }
  return out;
}

class SearchVocabulary : public vorlo::testing::StoreTest {};

TEST_F(SearchVocabulary, AWordLeavesWithTheLastRecordHoldingIt) {
  auto db = store_->acquire().value();
  ASSERT_TRUE(memories::insert(
      *db, {.id = "secret", .content = "my bank pin is zebrapassword4711", .tags = {"Privé"}}));
  ASSERT_TRUE(memories::insert(*db, {.id = "other", .content = "The bank opens at nine"}));
  ASSERT_TRUE(memories::remove(*db, "secret"));
  auto words = vocabulary(*db);
  EXPECT_EQ(words.count("zebrapassword4711"), 0u);
  EXPECT_EQ(words.count("pin"), 0u);
  EXPECT_EQ(words.count("prive"), 0u);
  EXPECT_EQ(words["bank"], 1) << "still held by the other record";
  EXPECT_EQ(words, held_by_records(*db));

  // Updates, by the store's own upsert and by any statement that changes a record.
  ASSERT_TRUE(memories::upsert(*db, {.id = "other", .content = "The post office opens at ten"}));
  ASSERT_TRUE(db->exec("UPDATE memories SET tags = '[\"Courrier\"]' WHERE id = 'other'"));
  ASSERT_TRUE(db->exec("UPDATE memories SET archived = 1 WHERE id = 'other'"));
  words = vocabulary(*db);
  EXPECT_EQ(words.count("bank"), 0u);
  EXPECT_EQ(words["courrier"], 1);
  EXPECT_EQ(words, held_by_records(*db));

  // Lookups offer only what is left.
  ASSERT_TRUE(memories::insert(*db, {.content = "zebrapasswords are long"}));
  ASSERT_TRUE(db->exec("DELETE FROM memories WHERE content LIKE 'zebra%'"));
  EXPECT_EQ(words_beginning(*db, "zebra", 8).value(), std::vector<std::string>{});
  EXPECT_EQ(typo_neighbours(*db, "zebrapasword4711", 3).value(), std::vector<std::string>{});
  EXPECT_EQ(typo_neighbours(*db, "offica", 3).value(), std::vector<std::string>{"office"});
  EXPECT_EQ(vocabulary(*db), held_by_records(*db));
}

TEST_F(SearchVocabulary, ARebuildCountsItAgainWithTheChangesMadeMeanwhile) {
  auto db = store_->acquire().value();
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(memories::insert(*db, {.id = "horse-" + std::to_string(i),
                                       .content = "Le cheval numéro " + std::to_string(i) +
                                                  " mange du foin" + std::to_string(i % 4)}));
  ASSERT_TRUE(db->exec("UPDATE search_words SET records = records + 7"));  // counted wrong
  ASSERT_TRUE(begin_search_rebuild(*db, OldIndex::kUnusable));
  ASSERT_FALSE(rebuild_search_batch(*db, 10).value());
  // Changes on both sides of the cursor, and a new record.
  for (const char* id : {"horse-0", "horse-29"}) ASSERT_TRUE(memories::remove(*db, id));
  for (const char* id : {"horse-1", "horse-28"})
    ASSERT_TRUE(memories::upsert(*db, {.id = id, .content = "Le poney galope"}));
  ASSERT_TRUE(memories::insert(*db, {.content = "Les chevaux rentrent tard"}));
  while (!rebuild_search_batch(*db, 10).value()) {
  }
  EXPECT_EQ(vocabulary(*db), held_by_records(*db));
}

int64_t index_matches(Db& db, const std::string& query) {
  auto st = db.prepare("SELECT count(*) FROM memories_fts WHERE memories_fts MATCH ?1").value();
  st.bind(1, query);
  return st.next().value() ? st.integer(0) : -1;
}

TEST_F(SearchVocabulary, RecordsWrittenTogetherAreIndexedAndCountedAsOneByOne) {
  auto db = store_->acquire().value();
  ASSERT_TRUE(memories::insert(*db, {.id = "old", .content = "Le cheval de Paul"}));
  // Words shared by records and repeated in one, a replaced record and a tag among them.
  ASSERT_TRUE(memories::write_batch(*db, [](memories::Batch& b) -> Result<void> {
    for (int i = 0; i < 40; ++i)
      TRY(b.insert(
          {.content = "Le cheval numéro " + std::to_string(i % 7) + " mange, mange du foin",
           .tags = {i % 2 ? "écurie" : "pré"}}));
    TRY(b.upsert({.id = "old", .content = "Le poney de Paul"}));
    TRY(b.upsert({.id = "new", .content = "Les chevaux rentrent"}));
    return {};
  }));
  EXPECT_EQ(vocabulary(*db), held_by_records(*db));
  EXPECT_EQ(index_matches(*db, "mange"), 40);
  EXPECT_EQ(index_matches(*db, "ecurie"), 20);
  EXPECT_EQ(index_matches(*db, "cheval"), 41) << "the forty and « chevaux »";
  EXPECT_EQ(index_matches(*db, "poney"), 1);

  // A batch that fails leaves neither its rows nor their words.
  const auto before = vocabulary(*db);
  EXPECT_FALSE(memories::write_batch(*db, [](memories::Batch& b) -> Result<void> {
    TRY(b.insert({.content = "Une girafe dans le pré"}));
    return fail("cut");
  }));
  EXPECT_EQ(vocabulary(*db), before);
  EXPECT_EQ(index_matches(*db, "girafe"), 0);

  // While a rebuild runs, records written together go to the new index and are counted once.
  ASSERT_TRUE(begin_search_rebuild(*db, OldIndex::kWhole));
  ASSERT_FALSE(rebuild_search_batch(*db, 10).value());
  ASSERT_TRUE(memories::write_batch(*db, [](memories::Batch& b) -> Result<void> {
    for (int i = 0; i < 5; ++i) TRY(b.insert({.content = "Une girafe mange " + std::to_string(i)}));
    return {};
  }));
  while (!rebuild_search_batch(*db, 10).value()) {
  }
  EXPECT_EQ(vocabulary(*db), held_by_records(*db));
  EXPECT_EQ(index_matches(*db, "girafe"), 5);
}

// The work of a lookup, in steps of SQLite's virtual machine.
int64_t lookup_work(Db& db, const std::string& word, std::vector<std::string>& found) {
  int64_t steps = 0;
  sqlite3_progress_handler(
      db.handle(), 100,
      [](void* n) {
        ++*static_cast<int64_t*>(n);
        return 0;
      },
      &steps);
  found = typo_neighbours(db, word, 3).value();
  sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
  return steps;
}

TEST_F(SearchVocabulary, ATypoLookupReadsABoundedPartOfTheVocabularyWhateverItsSize) {
  auto db = store_->acquire().value();
  // Words that share the first letters of the looked-for one and sort before it, all longer.
  auto fill = [&](int words) {
    return db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(words) +
                    ") INSERT OR IGNORE INTO search_words(word, records)"
                    " SELECT 'abc' || printf('%08d', i) || 'zzzzzzzzzz', 1 FROM n");
  };
  ASSERT_TRUE(db->exec("INSERT INTO search_words(word, records) VALUES ('abcdefghijkm', 1)"));
  std::vector<std::string> found;
  ASSERT_TRUE(fill(2000));
  const int64_t small = lookup_work(*db, "abcdefghijkl", found);
  EXPECT_EQ(found, std::vector<std::string>{"abcdefghijkm"});
  ASSERT_TRUE(fill(40000));
  const int64_t large = lookup_work(*db, "abcdefghijkl", found);
  EXPECT_EQ(found, std::vector<std::string>{"abcdefghijkm"}) << "past the words read first";
  EXPECT_LT(large, 2 * small + 10)
      << "the work grew with the vocabulary: " << small << " → " << large;
}

}  // namespace
}  // namespace vorlo::store
