// Search relevance on a small store of French and English memories, the bounds of a query,
// and the running totals behind /memory/stats and /projects.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "serve/schema_modules.h"
#include "store/memories.h"
#include "store/migrations.h"
#include "store/search_memories.h"
#include "store/search_plan.h"
#include "store/search_terms.h"
#include "store/store.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

struct Seed {
  const char* id;
  const char* content;
  const char* project;
};

const Seed kMemories[] = {
    {"dentist-fr", "Rendez-vous chez le dentiste mardi 14 mars à 9 h, cabinet du Dr Martin",
     "Santé"},
    {"dentist-en", "The user's dentist appointment moved to Thursday afternoon", "Health"},
    {"sqlite-opinion", "The user thinks SQLite is the right database for local apps", "Vorlo"},
    {"sqlite-fts", "Le moteur utilise SQLite avec FTS5 pour la recherche", "Vorlo"},
    {"sqlite-think", "Think twice before SQLite migrations", ""},
    {"coffee", "L'utilisateur boit son café sans sucre le matin", ""},
    {"theme", "Préfère le thème sombre dans tous ses éditeurs", ""},
    {"budget", "Le budget du projet Atlas est de 40 000 euros pour le client", "Atlas"},
    {"python", "Uses Python 3.12 and poetry for the data pipeline", "Atlas"},
    {"holiday", "Il est de retour de vacances le lundi et il part en voyage de nouveau", ""},
    {"days", "Ce que je fais de mes journées est de la musique et de la cuisine", ""},
    {"release", "The team and the manager met on Monday about the release of the app", "Vorlo"},
    {"meeting", "La réunion de lundi avec l'équipe est déplacée à mardi", "Atlas"},
    {"tea", "The user prefers green tea in the afternoon", ""},
};

// A store of one connection and the ids a search finds in it, best first.
class SearchStore : public vorlo::testing::StoreTest {
 protected:
  std::vector<std::string> found(const std::string& text, const std::string& project = "") {
    auto db = store_->acquire().value();
    auto r = memories::search(*db, {.text = text, .project = project, .limit = 8});
    EXPECT_TRUE(r) << r.error();
    std::vector<std::string> ids;
    if (r)
      for (const auto& m : *r) ids.push_back(m.id);
    return ids;
  }
};

class Search : public SearchStore {
 protected:
  void SetUp() override {
    SearchStore::SetUp();
    auto db = store_->acquire().value();
    for (const auto& seed : kMemories) {
      Memory m;
      m.id = seed.id;
      m.content = seed.content;
      m.project = seed.project;
      ASSERT_TRUE(memories::insert(*db, m));
    }
  }
};

TEST_F(Search, FindsTheMemoryAQuestionIsAbout) {
  struct Case {
    const char* query;
    const char* first;
  };
  const Case cases[] = {
      {"quand est mon rendez-vous chez le dentiste", "dentist-fr"},
      {"what does the user think about SQLite", "sqlite-opinion"},
      {"when is the dentist appointment", "dentist-en"},
      {"sqlite recherche", "sqlite-fts"},
      {"café", "coffee"},
      {"CAFE", "coffee"},
      {"thème sombre", "theme"},
      {"quel est le budget du projet avec le client", "budget"},
      {"pyth", "python"},
      {"réunion de lundi", "meeting"},
      {"vacances", "holiday"},
      {"does the user prefer tea", "tea"},
      {"thème préf", "theme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto ids = found(c.query);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), c.first);
  }
}

TEST_F(Search, FunctionWordsAloneStillFindAndProjectsFilter) {
  EXPECT_FALSE(found("de").empty());
  EXPECT_FALSE(found("the").empty());
  EXPECT_EQ(found("sqlite", "Vorlo").size(), 2u);
  EXPECT_EQ(found("thin sqlite").front(), "sqlite-think") << "a word also finds longer ones";
  EXPECT_EQ(found("lundi", "Atlas"), std::vector<std::string>{"meeting"});
  EXPECT_TRUE(found("dentiste", "Atlas").empty());
  EXPECT_TRUE(found("zqxjwv").empty());
  for (const char* odd : {"\"", "AND", "*", "NEAR(", "a OR", "'; DROP TABLE memories; --", "   ",
                          "project : x", "’"}) {
    SCOPED_TRACE(odd);
    auto db = store_->acquire().value();
    EXPECT_TRUE(memories::search(*db, {.text = odd, .project = "", .limit = 8}));
  }
}

// A query is read up to kMaxQueryBytes bytes and kMaxQueryTerms distinct words; the rest of
// the text is left out, so a very long query answers like its first words.
TEST_F(Search, AHugeQueryIsCutToItsFirstWords) {
  std::string tail;
  for (int i = 0; i < 100000; ++i) tail += " mot" + std::to_string(i);
  // "cabinet" is in one memory only ("dentiste" is also the English one's "dentist").
  EXPECT_EQ(found("cabinet" + tail), std::vector<std::string>{"dentist-fr"});
  EXPECT_TRUE(found(tail + " cabinet").empty()) << "words past the cut are not looked for";

  auto terms = search_terms("le dentiste" + tail);
  EXPECT_EQ(terms.words.size(), kMaxQueryTerms);
  EXPECT_EQ(terms.words.front(), "dentiste");
  std::string accents(kMaxQueryBytes * 2, 'a');
  for (size_t i = 0; i < accents.size(); i += 2) accents.replace(i, 2, "\xC3\xA9");
  auto long_word = search_terms(accents);
  ASSERT_EQ(long_word.words.size(), 1u);
  EXPECT_LE(long_word.words[0].size(), kMaxQueryBytes);
  EXPECT_EQ(long_word.words[0].size() % 2, 0u) << "the cut never splits a character";
}

// A store where the newest records share common words: ranking looks at the newest matches of a
// stage only, so what a rare word finds in older records must not be crowded out.
class SearchAtScale : public SearchStore {
 protected:
  static constexpr int kNewer = 1200;

  void SetUp() override {
    SearchStore::SetUp();
    auto db = store_->acquire().value();
    auto add = [&](std::string id, std::string content) {
      Memory m;
      m.id = std::move(id);
      m.content = std::move(content);
      return memories::insert(*db, m).has_value();
    };
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      bool ok = add("rare-old", "Le zorglub rouge est rangé dans le garage");
      for (int i = 0; i < 40; ++i)
        ok = ok && add("zeta" + std::to_string(i), "mesure zeta" + std::to_string(i) + " du banc");
      ok = ok && add("both-old", "Le projet reprend la semaine prochaine");
      for (int i = 0; i < kNewer; ++i)
        ok = ok && add("new" + std::to_string(i),
                       (i % 2 ? "Le projet avance, étape " : "La semaine passe, étape ") +
                           std::to_string(i));
      if (!ok) return fail("insert failed");
      return {};
    }));
  }
};

TEST_F(SearchAtScale, RareWordsAndLongPrefixesStillFind) {
  struct Case {
    const char* query;
    const char* first;  // the id found first, or the start of every id found
    bool every;
  };
  const Case cases[] = {
      {"projet zorglub", "rare-old", false},
      {"zorglub projet semaine", "rare-old", false},
      {"projet", "new", true},
      {"semaine projet", "both-old", false},
      // A word found nowhere leaves the others together.
      {"projet semaine typoxq", "both-old", false},
      // More longer words than are listed one by one: the index expands the prefix.
      {"zeta", "zeta", true},
      {"mesure zet", "zeta", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto ids = found(c.query);
    ASSERT_EQ(ids.size(), 8u);
    if (!c.every) {
      EXPECT_EQ(ids.front(), c.first);
    }
    for (const auto& id : ids) {
      if (c.every) {
        EXPECT_EQ(id.rfind(c.first, 0), 0u) << id;
      }
    }
  }
}

// A word's weight counts every record holding it, however close together they are: held by
// the newest 300 of 1,500 records it weighs more than a word held by every other older record.
TEST_F(SearchStore, AWordWeighsByEveryRecordHoldingIt) {
  {
    auto db = store_->acquire().value();
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      for (int i = 0; i < 1500; ++i) {
        const bool basalt = i < 1200 && i % 2 == 0, amber = i >= 1200;
        Memory m;
        m.id = (amber ? "ambre-" : basalt ? "basalte-" : "lot-") + std::to_string(i);
        m.content = std::string(amber    ? "L'ambre"
                                : basalt ? "Le basalte"
                                         : "Le sable") +
                    " du lot " + std::to_string(i);
        if (!memories::insert(*db, m)) return fail("insert failed");
      }
      return {};
    }));
  }
  auto ids = found("basalte ambre");
  ASSERT_EQ(ids.size(), 8u);
  for (const auto& id : ids) EXPECT_EQ(id.rfind("ambre-", 0), 0u) << id;
}

// The expression that reads the records holding one of the heavier words (and each word a
// record must hold) lists every word's phrases first, which the score reads; a record scores as
// engine/README.md says; the lightest words stop counting once their bounds cannot beat the
// kept, and a word becomes needed once the others' bounds cannot.
TEST(SearchPlan, ExpressionsScoresAndTheWordsThatCanStillLiftARecord) {
  const std::vector<SearchWord> words = {
      typed_word("code", "code", 0.5),
      {.phrases = {"\"pyt\"*", "\"python\""}, .form = Form::loose, .weight = 2},
      typed_word("Zörg", "zorg", 4)};
  struct Case {
    size_t from;
    std::string project;
    size_t required;
    std::string match;
  };
  const std::string all = "(\"code\" OR \"pyt\"* OR \"python\" OR \"Zörg\")";
  const Case cases[] = {
      {0, "", 3, all},
      {1, "Atlas", 3, all + " AND (\"pyt\"* OR \"python\" OR \"Zörg\") AND project : \"Atlas\""},
      {2, "", 3, all + " AND (\"Zörg\")"},
      {1, "", 2, all + " AND (\"Zörg\")"},
      {0, "", 1, all + " AND (\"pyt\"* OR \"python\") AND (\"Zörg\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto m = words_match(words, c.from, c.project, c.required);
    EXPECT_EQ(m.match, c.match);
    EXPECT_EQ(m.phrase_word, (std::vector<int>{0, 1, 1, 2}));
  }
  EXPECT_EQ(every_word_match(words, 1, "").match,
            all + " AND (\"pyt\"* OR \"python\") AND (\"Zörg\")");

  const auto m = words_match(words, 0, "");
  const std::vector<uint8_t> code_typed = {kTypedInText, 0, 0},
                             zorg_in_name = {0, 0, kTypedInProject};
  struct Scored {
    const char* what;
    std::vector<PhraseHit> hits;  // per phrase of m
    uint32_t length;
    const std::vector<uint8_t>* typed;
    double expected;
  };
  const Scored scored[] = {
      {"as typed, once in a text of 16 words",
       {{1, false}, {}, {}, {}},
       16,
       &code_typed,
       0.5 * 1.2},
      {"as typed, once in 17 words", {{1, false}, {}, {}, {}}, 17, &code_typed, 0.5},
      {"as typed, twice in 40 words", {{2, false}, {}, {}, {}}, 40, &code_typed, 0.5 * 1.2},
      {"a stem-mate", {{}, {}, {}, {1, false}}, 30, &code_typed, 4 * 0.6},
      {"in the project's name only", {{}, {}, {}, {0, true}}, 16, &zorg_in_name, 4 * 0.25},
      {"a stem-mate in the name", {{}, {}, {}, {0, true}}, 16, &code_typed, 4 * 0.6 * 0.25},
      {"loose, and two words",
       {{1, false}, {}, {1, false}, {}},
       0,
       &code_typed,
       0.6 + 2 * 0.3 * 1.2},
      {"the most it can score", {{1, false}, {}, {}, {1, false}}, 30, nullptr, 0.5 + 4},
  };
  for (const auto& c : scored)
    EXPECT_DOUBLE_EQ(score(words, m, c.hits, c.length, c.typed), c.expected) << c.what;
  // Bounds: 0.6, 0.72, 4.8; an equal score loses once every kept record is newer.
  const std::tuple<double, bool, size_t> bounds[] = {
      {0, false, 0},    {0.59, false, 0}, {0.6, true, 1},   {0.61, false, 1},
      {1.31, false, 1}, {1.33, false, 2}, {6.11, false, 2}, {6.13, false, 3}};
  for (auto [threshold, ties_lose, light] : bounds)
    EXPECT_EQ(light_words(words, threshold, ties_lose), light) << threshold;
  // A record without Zörg scores 1.32 at most, without the loose word 5.4, without code 5.52.
  const double without_zorg = bound(words[0]) + bound(words[1]);
  const std::tuple<double, bool, size_t> required[] = {
      {1.31, false, 3}, {without_zorg, false, 3}, {without_zorg, true, 2}, {1.33, false, 2},
      {5.39, false, 2}, {5.41, false, 1},         {5.51, false, 1},        {5.53, false, 0}};
  for (auto [threshold, ties_lose, first] : required)
    EXPECT_EQ(required_words(words, threshold, ties_lose), first) << threshold;
}

TEST(SearchTerms, SplitsLikeTheIndexAndLeavesFunctionWordsOut) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    bool function_words_only;
  };
  const Case cases[] = {
      {"Quand est mon rendez-vous chez le dentiste ?", {"rendez", "dentiste"}, false},
      {"What does the user think about SQLite", {"user", "think", "sqlite"}, false},
      {"l’ÉCOLE « chaud »", {"école", "chaud"}, false},
      {"de la", {"de", "la"}, true},
      {"sqlite SQLite sqlite", {"sqlite"}, false},
      {"  ,;  ", {}, false},
      {"a—́", {"a"}, true},  // a lone combining mark is no word, as in the index
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = search_terms(c.text);
    EXPECT_EQ(t.words, c.words);
    EXPECT_EQ(t.function_words_only, c.function_words_only);
  }
}

// The totals follow inserts, archiving, project moves and deletions as a scan would count.
TEST(MemoryTotals, MatchACountOfTheStore) {
  vorlo::testing::TempDir home;
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store);
  auto db = (*store)->acquire().value();
  auto expect_scan = [&](const char* step) {
    SCOPED_TRACE(step);
    auto c = memories::counts(*db);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->total, *query_int(*db, "SELECT count(*) FROM memories WHERE archived = 0"));
    EXPECT_EQ(c->archived, *query_int(*db, "SELECT count(*) FROM memories WHERE archived <> 0"));
    auto p = memories::projects(*db);
    ASSERT_TRUE(p);
    std::vector<std::pair<std::string, int64_t>> got, scan;
    for (const auto& x : *p) got.emplace_back(x.name, x.count);
    auto st = db->prepare(
        "SELECT project, count(*) AS n FROM memories WHERE archived = 0 AND project <> ''"
        " GROUP BY project ORDER BY n DESC, project");
    while (st->next().value()) scan.emplace_back(st->text(0), st->integer(1));
    EXPECT_EQ(got, scan);
  };
  expect_scan("empty");
  for (int i = 0; i < 6; ++i) {
    Memory m;
    m.id = "m" + std::to_string(i);
    m.content = "souvenir " + std::to_string(i);
    m.project = i % 3 ? "Atlas" : "Vorlo";
    m.archived = i == 5;
    ASSERT_TRUE(memories::insert(*db, m));
  }
  Memory loose;
  loose.content = "sans projet";
  ASSERT_TRUE(memories::insert(*db, loose));
  expect_scan("inserted");
  Memory moved;
  moved.id = "m0";
  moved.content = "déplacé";
  moved.project = "Neuf";
  ASSERT_TRUE(memories::upsert(*db, moved));
  expect_scan("moved to another project");
  ASSERT_TRUE(db->exec("UPDATE memories SET archived = 1 WHERE id IN ('m1', 'm2')"));
  ASSERT_TRUE(db->exec("UPDATE memories SET archived = 0 WHERE id = 'm5'"));
  expect_scan("archived and restored");
  ASSERT_TRUE(memories::remove(*db, "m0"));
  ASSERT_TRUE(memories::remove(*db, "m4"));
  expect_scan("deleted");
}

TEST(MemoryTotals, StartFromTheRecordsOfAnOlderStore) {
  vorlo::testing::TempDir home;
  {
    auto db = Db::open(home.path() / kStoreFileName);
    ASSERT_TRUE(db);
    MigrationRegistry older;
    for (const auto& step : serve::schema_modules().steps())
      if (step.name != "memory_counts.1") older.add({step});
    ASSERT_TRUE(migrate(*db, older));
    ASSERT_TRUE(db->exec(
        "INSERT INTO memories(id, content, project, created_at, archived) VALUES"
        " ('a', 'x', 'P', '2025', 0), ('b', 'y', 'P', '2025', 0), ('c', 'z', 'Q', '2025', 1)"));
  }
  auto store = Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(store);
  auto db = (*store)->acquire().value();
  auto c = memories::counts(*db);
  EXPECT_EQ(c->total, 2);
  EXPECT_EQ(c->archived, 1);
  auto p = memories::projects(*db);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ((*p)[0].name, "P");
  EXPECT_EQ((*p)[0].count, 2);
}

}  // namespace
}  // namespace vorlo::store
