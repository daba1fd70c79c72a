// What comes first: the memory holding the words as typed, in its text rather than in its
// project's name, whatever the order of the query's words; words of a question found nowhere
// weigh little; equal word sets are told apart by how often, and in how short a text, the
// words appear. Each store holds the answer as its oldest memory, under newer ones that share
// its words. The reply read without stopping early (every candidate scored) is the same.
#include <gtest/gtest.h>

#include <functional>

#include "store/memories.h"
#include "store/search_memories.h"
#include "store/store.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

struct Planted {
  const char* id;  // "" for a distractor
  std::string content;
  std::string project;
};

struct Case {
  const char* name;
  std::function<std::vector<Planted>()> memories;  // oldest first
  std::vector<const char*> queries;                // each must give `first` first
  const char* first;
};

std::vector<Planted> times(int n, const std::function<Planted(int)>& make) {
  std::vector<Planted> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(make(i));
  return out;
}

std::vector<Planted> joined(std::vector<Planted> a, const std::vector<Planted>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four words found nowhere, each beginning 16 longer words of the vocabulary: 64 phrases, more
// than a record's hits could once tell. Each distractor holds three of the four words.
std::vector<Planted> four_prefixes() {
  const std::string stems[] = {"balo", "cemi", "dura", "fexo"};
  std::vector<Planted> out = {{"all-four", "balotaa cemitaa durataa fexotaa", ""}};
  for (char x = 'a'; x < 'a' + 15; ++x)
    for (int s = 0; s < 4; ++s) {
      std::string text;
      for (int k = 0; k < 3; ++k) text += stems[(s + k) % 4] + x + "zz ";
      out.push_back({"", text, ""});
    }
  return out;
}

const Case kCases[] = {
    {"a word in the project's name weighs less than in the text",
     [] {
       return joined({{"goal", "Objectif : courir le marathon en moins de quatre heures",
                       "marathon-de-paris"}},
                     times(30, [](int i) {
                       return Planted{"", "Je vais au travail à vélo, jour " + std::to_string(i),
                                      "marathon-de-paris"};
                     }));
     },
     {"marathon", "marathon objectif"},
     "goal"},
    {"the word as typed above a stem-mate",
     [] {
       return joined(
           {{"run", "Courir le marathon avant l'été", ""}}, times(20, [](int i) {
             return Planted{"", "Inès a son cours de violon, semaine " + std::to_string(i), ""};
           }));
     },
     {"courir", "courir avant"},
     "run"},
    {"an exact rare word above its other inflections",
     [] {
       return joined({{"exact", "Le vinomoconers du laboratoire est rangé", ""}},
                     times(20, [](int i) {
                       return Planted{"",
                                      std::string(i % 2 ? "Le vinomoconer" : "Les vinomoconera") +
                                          " du laboratoire, lot " + std::to_string(i),
                                      ""};
                     }));
     },
     {"vinomoconers", "où est le vinomoconers du laboratoire"},
     "exact"},
    {"a word of the question found nowhere adds little",
     [] {
       // "time" is in no memory: it stands for "tima" and "timi", rarer than "billing".
       std::vector<Planted> out = {
           {"billing", "We decided to keep Postgres as the database for billing", ""},
           {"", "The tima database was decided on Monday", ""},
           {"", "The timi database was decided on Tuesday", ""}};
       for (int i = 0; i < 3; ++i)
         out.push_back({"", "Billing runs on Friday, step " + std::to_string(i), ""});
       for (int i = 0; i < 20; ++i)
         out.push_back({"", "The database decided nothing, step " + std::to_string(i), ""});
       return out;
     },
     {"what did we decide about the database for billing last time?"},
     "billing"},
    {"the order of the words past many phrases",
     four_prefixes,
     {"balo cemi dura fexo", "fexo dura cemi balo", "dura fexo balo cemi"},
     "all-four"},
    {"the same words, more often and in a shorter text",
     [] {
       return joined({{"focused", "Le gratin dauphinois : gratin de pommes de terre", ""}},
                     times(20, [](int i) {
                       return Planted{
                           "",
                           "Pour le dîner de samedi, la famille a parlé de recettes, d'un gratin "
                           "et du vin, puis du voyage dauphinois de l'an prochain, étape " +
                               std::to_string(i),
                           ""};
                     }));
     },
     {"gratin dauphinois"},
     "focused"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SearchRanking : public vorlo::testing::StoreTest,
                      public ::testing::WithParamInterface<Case> {};

TEST_P(SearchRanking, TheAnswerComesFirst) {
  const Case& c = GetParam();
  auto db = store_->acquire().value();
  ASSERT_TRUE(db->write([&]() -> Result<void> {
    int n = 0;
    for (const auto& p : c.memories()) {
      Memory m;
      m.id = *p.id ? p.id : "other-" + std::to_string(n++);
      m.content = p.content;
      m.project = p.project;
      TRY(memories::insert(*db, m));
    }
    return {};
  }));
  for (const char* query : c.queries) {
    SCOPED_TRACE(query);
    auto found = memories::search(*db, {.text = query, .project = "", .limit = 8});
    ASSERT_TRUE(found) << found.error();
    ASSERT_FALSE(found->empty());
    EXPECT_EQ(found->front().id, c.first);
    auto every =
        memories::search(*db, {.text = query, .project = "", .limit = 8, .every_candidate = true});
    ASSERT_TRUE(every) << every.error();
    ASSERT_EQ(every->size(), found->size());
    for (size_t i = 0; i < found->size(); ++i) EXPECT_EQ((*every)[i].id, (*found)[i].id) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRanking, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* ch = info.param.name; *ch; ++ch)
                             name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace vorlo::store
