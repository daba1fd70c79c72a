// The tokens vorlo_words gives the index, pinned for a table of texts: each word as it is read
// (lower case, no accents) and, at its place, its French and English stems.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ranges>
#include <string>

#include "engine_fixture.h"
#include "store/db.h"
#include "store/search_tokenizer.h"

namespace vorlo::store {
namespace {

// "form|colocated form@start-end", space-separated.
std::string tokens(sqlite3* db, const std::string& text, int flags, const char* arg = nullptr) {
  auto* api = fts5_api_of(db).value();
  void* context = nullptr;
  fts5_tokenizer tokenizer{};
  EXPECT_EQ(api->xFindTokenizer(api, kSearchTokenizer, &context, &tokenizer), SQLITE_OK);
  // The tokenizer gets at most one argument. Its count is 0 when arg is null, so the plain mode
  // and the "words" mode are the only two ever created here.
  const char* args[] = {arg};
  Fts5Tokenizer* instance = nullptr;
  EXPECT_EQ(tokenizer.xCreate(context, args, arg ? 1 : 0, &instance), SQLITE_OK);
  // Holds the byte offsets of the latest token that is not colocated. A start of -1 means no such
  // token has come yet, so nothing is closed before the first one.
  struct Out {
    std::string text;
    int start = -1, end = -1;
  } out;
  tokenizer.xTokenize(instance, &out, flags, text.data(), static_cast<int>(text.size()),
                      [](void* p, int colocated, const char* token, int size, int start, int end) {
                        auto& o = *static_cast<Out*>(p);
                        // A colocated token (a stem) must share its primary word's place. It is
                        // joined with "|", and the checks fail if its offsets differ from the
                        // stored ones.
                        if (colocated & FTS5_TOKEN_COLOCATED) {
                          o.text += "|";
                          EXPECT_EQ(start, o.start);
                          EXPECT_EQ(end, o.end);
                        } else {
                          // A new primary token closes the previous one with its range. For
                          // example, "Les chevaux" gives "les|le", then "@0-3 " on reaching
                          // "chevaux".
                          if (o.start >= 0)
                            o.text +=
                                "@" + std::to_string(o.start) + "-" + std::to_string(o.end) + " ";
                          o.start = start;
                          o.end = end;
                        }
                        o.text.append(token, static_cast<size_t>(size));
                        return SQLITE_OK;
                      });
  // Closes the last token the same way. An empty text leaves start at -1 and returns "".
  if (out.start >= 0) out.text += "@" + std::to_string(out.start) + "-" + std::to_string(out.end);
  // Each call creates and deletes its own instance, so no state carries over between calls or
  // cases.
  tokenizer.xDelete(instance);
  return out.text;
}

// Pairs an input text with its expected token string in the format built by tokens().
struct Case {
  const char* text;
  const char* tokens;
};

// Opens a fresh database in a temporary directory for each test. db_ is optional because the Db
// only exists once open() succeeds.
class SearchTokenizer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Db::open(home_.path() / "t.db");
    ASSERT_TRUE(opened) << opened.error();
    db_.emplace(std::move(*opened));
  }
  sqlite3* db() { return db_->handle(); }

 private:
  vorlo::testing::TempDir home_;
  std::optional<Db> db_;
};

// Offsets are byte offsets in UTF-8. "à" takes two bytes, so it reads "a@29-31", and "Ελληνικά"
// spans 0-16.
TEST_F(SearchTokenizer, GivesEachWordAloneWithoutAccentsAndItsStemsAtItsPlace) {
  const Case cases[] = {
      {"Les chevaux de Julie dorment à l'écurie du village",
       "les|le@0-3 chevaux|cheval@4-11 de@12-14 julie|jul|juli@15-20 dorment@21-28 a@29-31 l@32-33 "
       "ecurie|ecur|ecuri@34-41 du@42-44 village|villag@45-52"},
      {"The user is organising the spring fair of the school",
       "the@0-3 user@4-8 is@9-11 organising|organis@12-22 the@23-26 spring@27-33 fair@34-38 "
       "of@39-41 the@42-45 school@46-52"},
      {"nageait nager nageons", "nageait|nag@0-7 nager|nag@8-13 nageons|nageon@14-21"},
      {"ÉCOLE Élèves élevés naïve Œuvre cœur",
       "ecole|ecol@0-6 eleves|elev@7-15 eleves|elev|eleve@16-24 naive|naiv@25-31 œuvre|œuvr@32-38 "
       "cœur@39-44"},
      {"Café-crème, 2025 ou 3,14 ?",
       "cafe|caf@0-5 creme|crem@6-12 2025@14-18 ou@19-21 3@22-23 14@24-26"},
      {"running runs ran easily happiness",
       "running|run@0-7 runs|run@8-12 ran@13-16 easily|easili@17-23 happiness|happi@24-33"},
      {"table tables générations generation",
       "table|tabl@0-5 tables|tabl@6-12 generations|gener|generation|generat@13-26 "
       "generation|gener|generat@27-37"},
      {"Ελληνικά Москва 東京", "ελληνικά@0-16 москва@17-29 東京@30-36"},
      {"x a i ç ÿ", "x@0-1 a@2-3 i@4-5 c@6-8 y@9-11"},
      {"supercalifragilisticexpialidocious anticonstitutionnellement",
       "supercalifragilisticexpialidocious|supercalifragilisticexpialidoci@0-34 "
       "anticonstitutionnellement|anticonstitutionnel@35-60"},
  };
  // One table serves both document and query tokenizing, so indexed text and typed queries get the
  // same word and stems at the same place.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(db(), c.text, FTS5_TOKENIZE_DOCUMENT), c.tokens);
    EXPECT_EQ(tokens(db(), c.text, FTS5_TOKENIZE_QUERY), c.tokens);
  }
}

// The words alone, as folded_words() gives them too (the vocabulary).
std::string words_of(const std::string& tokens) {
  // Drops the "@start-end" part of each token, so "les@0-3 chevaux@4-11" becomes "les chevaux".
  // This assumes the string has no "|" stems, which holds for the table below.
  std::string out;
  for (const auto& token : tokens | std::views::split(' ')) {
    const std::string_view t(token.begin(), token.end());
    out += (out.empty() ? "" : " ") + std::string(t.substr(0, t.find('@')));
  }
  return out;
}

// Joins with single spaces, giving the same format as words_of() so the two strings can be
// compared directly.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Prefix queries and the "words" argument yield only the folded word, with no stems. For example,
// "chevaux" stays alone where the other test adds "cheval".
TEST_F(SearchTokenizer, GivesTheWordAloneToPrefixQueriesAndInWordsMode) {
  const Case cases[] = {
      {"Les chevaux de Julie dorment à l'écurie du village",
       "les@0-3 chevaux@4-11 de@12-14 julie@15-20 dorment@21-28 a@29-31 l@32-33 ecurie@34-41 "
       "du@42-44 village@45-52"},
      {"The user is organising the spring fair of the school",
       "the@0-3 user@4-8 is@9-11 organising@12-22 the@23-26 spring@27-33 fair@34-38 of@39-41 "
       "the@42-45 school@46-52"},
      {"nageait nager nageons", "nageait@0-7 nager@8-13 nageons@14-21"},
      {"ÉCOLE Élèves élevés naïve Œuvre cœur",
       "ecole@0-6 eleves@7-15 eleves@16-24 naive@25-31 œuvre@32-38 cœur@39-44"},
      {"Café-crème, 2025 ou 3,14 ?", "cafe@0-5 creme@6-12 2025@14-18 ou@19-21 3@22-23 14@24-26"},
      {"running runs ran easily happiness",
       "running@0-7 runs@8-12 ran@13-16 easily@17-23 happiness@24-33"},
      {"table tables générations generation",
       "table@0-5 tables@6-12 generations@13-26 generation@27-37"},
      {"Ελληνικά Москва 東京", "ελληνικά@0-16 москва@17-29 東京@30-36"},
      {"x a i ç ÿ", "x@0-1 a@2-3 i@4-5 c@6-8 y@9-11"},
      {"supercalifragilisticexpialidocious anticonstitutionnellement",
       "supercalifragilisticexpialidocious@0-34 anticonstitutionnellement@35-60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(db(), c.text, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX), c.tokens);
    EXPECT_EQ(tokens(db(), c.text, FTS5_TOKENIZE_DOCUMENT, "words"), c.tokens);
    // folded_words() must list the same folded words, in order, as the "words" tokenizer for each
    // text.
    EXPECT_EQ(joined(folded_words(db(), c.text).value()), words_of(c.tokens));
  }
}

}  // namespace
}  // namespace vorlo::store
