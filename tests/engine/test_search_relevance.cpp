// The memory a question is about comes first however old it is and however the question words
// it: plurals, conjugations, missing accents, French and English, a one-letter typo. The facts
// are the oldest memories, under a few hundred newer ones that share their common words.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "store/memories.h"
#include "store/search_memories.h"
#include "store/store.h"
#include "store_fixture.h"

namespace vorlo::store {
namespace {

struct Fact {
  const char* id;
  const char* content;
};

const Fact kFacts[] = {
    {"horse", "Le cheval de Julie s'appelle Tornade et vit au centre équestre"},
    {"swim", "Léa nageait tous les matins à la piscine municipale"},
    {"atlas", "The user is organising the Atlas migration from Oracle to SQLite"},
    {"vet", "Le vétérinaire a vacciné le chat le 12 mars"},
    {"dinner", "Réservation du restaurant japonais pour l'anniversaire de Marc"},
    {"piano", "The user's daughter takes piano lessons on Wednesdays"},
};

// Newer memories with the facts' common words, far more than any window of newest matches.
const char* const kDistractors[] = {
    "Julie a appelé pour le projet, étape %d",
    "Léa est passée le matin pour le projet, étape %d",
    "The Atlas migration meeting moved again, step %d",
    "Le chat de la voisine est passé chez nous, étape %d",
    "Le restaurant pour l'anniversaire est encore à choisir, étape %d",
    "The daughter called the user about school, step %d",
};
constexpr int kEach = 80;

class SearchRelevance : public vorlo::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (!store_) return;
    auto db = store_->acquire().value();
    ASSERT_TRUE(db->write([&]() -> Result<void> {
      for (const auto& f : kFacts) TRY(memories::insert(*db, {.id = f.id, .content = f.content}));
      for (int i = 0; i < kEach; ++i)
        for (const char* d : kDistractors) {
          char text[128];
          std::snprintf(text, sizeof text, d, i);
          TRY(memories::insert(*db, {.content = text}));
        }
      return {};
    }));
  }
};

TEST_F(SearchRelevance, TheOldFactComesFirstInAnyWording) {
  struct Case {
    const char* query;
    const char* first;
  };
  const Case cases[] = {
      {"comment s'appellent les chevaux de Julie", "horse"},            // plural
      {"où nage Léa le matin", "swim"},                                 // conjugation
      {"who organised the Atlas migration", "atlas"},                   // English forms
      {"quand le chat a-t-il ete vaccine chez le veterinaire", "vet"},  // no accents
      {"restaurant japnoais anniversaire", "dinner"},                   // a typo
      {"what lesson does the daughter take", "piano"},                  // English plural, verb
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto db = store_->acquire().value();
    auto found = memories::search(*db, {.text = c.query, .project = "", .limit = 8});
    ASSERT_TRUE(found) << found.error();
    ASSERT_FALSE(found->empty());
    EXPECT_EQ(found->front().id, c.first);
  }
}

}  // namespace
}  // namespace vorlo::store
