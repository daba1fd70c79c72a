// Automatic sorting of a new memory (type, project, tags, importance) by rules.
#include <gtest/gtest.h>

#include "core/log.h"
#include "memory/classify.h"
#include "memory/text.h"

namespace vorlo::memory {
namespace {

// Expected sorting for one text. An empty project means that no project is chosen.
struct Case {
  const char* text;
  const char* type;
  const char* project;
};

TEST(Sorting, TypeAndProjectFromFrenchAndEnglishText) {
  const std::vector<std::string> known = {"Vorlo", "Site web"};
  // Matching a known project ignores case ("vorlo" gives "Vorlo"). A project also comes from a
  // leading "[Name]", a "Name :" prefix or "projet X". "projet de loi" and a colon far into the
  // sentence give none.
  const Case cases[] = {
      {"On a décidé d'utiliser SQLite plutôt que Postgres", "technical_decision", ""},
      {"We decided to switch to Vite", "technical_decision", ""},
      {"Bug : le graphe plante quand on supprime un nœud", "bug", ""},
      {"The export fails with an error on empty files", "bug", ""},
      {"Il faut renouveler le certificat avant vendredi", "todo", ""},
      {"Remember to update the changelog", "todo", ""},
      {"Je préfère les réponses courtes", "preference", ""},
      {"I prefer tabs over spaces", "preference", ""},
      {"Je veux publier la version 2 en mars", "intention", ""},
      {"Je travaille dans une petite équipe de cinq", "context", ""},
      {"L'architecture sépare le moteur et l'interface en deux composants", "architecture", ""},
      {"Acheter du pain", "note", ""},
      {"Dans vorlo, la recherche doit rester rapide", "note", "Vorlo"},
      {"Refonte du site web prévue", "note", "Site web"},
      {"[Jardin] planter les tomates", "note", "Jardin"},
      {"Cuisine : acheter du sel", "note", "Cuisine"},
      {"Le projet Atlas démarre lundi", "note", "Atlas"},
      {"Le projet de loi est passé", "note", ""},
      {"Phrase normale, avec: deux points loin", "note", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Arguments, in the order GivenFieldsWin shows: the text, the given type, the given tags, a
    // forced project (none here) and the known projects.
    auto s = sort_memory({c.text, "note", {}, std::nullopt, known});
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.project, c.project);
  }
}

TEST(Sorting, GivenFieldsWin) {
  auto s = sort_memory({"Je préfère Rust", "todo", {"perso"}, "  Forcé  ", {"Rust"}});
  EXPECT_EQ(s.type, "todo") << "a type other than note is kept";
  EXPECT_EQ(s.project, "Forcé");
  EXPECT_EQ(s.tags.front(), "perso");
  // A project of blanks counts as none, so the known "Rust" is found in "Dans Rust".
  auto blank = sort_memory({"Dans Rust", "note", {}, "   ", {"Rust"}});
  EXPECT_EQ(blank.project, "Rust") << "a blank forced project means: choose";
}

TEST(Sorting, TagsFromHashtagsAndKnownTools) {
  auto s = sort_memory(
      {"Migration vers #postgres avec Docker et React, #urgent", "note", {"Docker"}, {}, {}});
  // "Docker" is given and also named in the text, yet it appears once, as given. The found tags
  // come out in lower case.
  EXPECT_EQ(s.tags, (std::vector<std::string>{"Docker", "postgres", "react", "urgent"}));
  std::string many;
  for (int i = 0; i < 20; ++i) many += " #t" + std::to_string(i);
  // Twenty hashtags are cut to kMaxTags.
  EXPECT_EQ(sort_memory({many, "note", {}, {}, {}}).tags.size(), kMaxTags);
}

TEST(Sorting, ImportanceRisesWithEmphasisAndStaysInRange) {
  auto plain =
      sort_memory({"Acheter du pain et du lait pour la semaine prochaine", "", {}, {}, {}});
  auto urgent = sort_memory(
      {"Important : ne jamais committer les clés d'API dans le dépôt !!", "", {}, {}, {}});
  // A one-word text rates below the plain sentence.
  auto brief = sort_memory({"pain", "", {}, {}, {}});
  EXPECT_EQ(plain.importance, 5);
  EXPECT_GT(urgent.importance, plain.importance);
  EXPECT_LE(urgent.importance, 10);
  EXPECT_LT(brief.importance, plain.importance);
}

TEST(Text, FoldingAndCodePointCuts) {
  // Folding lowers case, drops accents and spells the ligature Œ as "oe".
  EXPECT_EQ(fold("Élève Œuvre ÇA"), "eleve oeuvre ca");
  // truncate counts code points, not bytes. The emoji is one code point: a cut at 2 stops before
  // it, a cut at 3 keeps it whole.
  EXPECT_EQ(truncate("ab🌞c", 2), "ab");
  EXPECT_EQ(truncate("ab🌞c", 3), "ab🌞");
}

}  // namespace
}  // namespace vorlo::memory
