#include "bench/bench_relevance.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

namespace vorlo::bench {
namespace {

constexpr size_t kRanks = 8;

struct Question {
  const char* kind;
  const char* text;
};
struct Fact {
  const char* content;
  std::vector<Question> questions;
};

const std::vector<Fact>& facts() {
  static const std::vector<Fact> kFacts = {
      {"Le vaccin contre la grippe de la famille est prévu chez le médecin le 3 novembre",
       {{"missing accents", "quand est prevu le vaccin de la famille chez le medecin"},
        {"one-letter typo", "rendez-vous vacicn famille"}}},
      {"Les chevaux de ma fille sont au club équestre le samedi",
       {{"plural", "où est le cheval de ma fille"}, {"missing accents", "club equestre samedi"}}},
      {"Ma femme nageait chaque matin avant le travail",
       {{"conjugation", "quand ma femme nage-t-elle"},
        {"French sentence", "est-ce que ma femme va nager le matin avant le travail"}}},
      {"The user is organising the team offsite in Lisbon for the release",
       {{"conjugation", "who organised the offsite"},
        {"one-letter typo", "when is the team offstie"}}},
      {"Projet Atlas : la base du projet a migré de Oracle vers SQLite",
       {{"conjugation", "le projet Atlas migre vers quelle base"},
        {"French sentence", "de quelle base le projet Atlas est-il parti pour aller vers sqlite"}}},
      {"Le dentiste a recommandé une gouttière pour les dents la nuit",
       {{"plural", "pourquoi le dentiste recommande des gouttières"},
        {"one-letter typo", "goutiere dentiste"}}},
      {"The user's son plays football every Tuesday evening",
       {{"conjugation", "when does my son play football"},
        {"English sentence", "what sport does the user's son play on tuesdays"}}},
      {"Le client Dupont paie ses factures avec trente jours de retard",
       {{"conjugation", "le client Dupont payait-il ses factures en retard"},
        {"plural", "retards de facture du client dupont"}}},
      {"Réservation au restaurant végétarien pour l'anniversaire de Marc",
       {{"missing accents", "restaurant vegetarien anniversaire marc"},
        {"one-letter typo", "restaurant vegetairen"}}},
      {"The kubernetes cluster backups run every night at two",
       {{"plural", "when does the kubernetes cluster backup run"},
        {"one-letter typo", "kubernetse clsuter backup"}}},
      {"La recette préférée de la famille est le gratin dauphinois",
       {{"plural", "les gratins préférés de la famille"},
        {"French sentence", "quelle recette de gratin la famille aime le plus"}}},
      {"The user prefers window seats on long flights to Berlin",
       {{"plural", "which seat does the user want on a flight"},
        {"English sentence", "what kind of seat does the user like when flying to berlin"}}},
      {"Le mot de passe du routeur de la maison est rangé dans le coffre bleu",
       {{"missing accents", "ou est range le mot de passe du routeur"},
        {"French sentence", "dans quel coffre est le mot de passe du routeur de la maison"}}},
      {"The manager approved the budget for the new espresso machine",
       {{"conjugation", "who approves the espresso machine budget"},
        {"English sentence", "did the manager say yes to the espresso machine"}}},
      {"Ma fille a commencé les cours de violoncelle au conservatoire",
       {{"conjugation", "quand ma fille commence-t-elle le violoncelle"},
        {"one-letter typo", "cours de violoncele"}}},
      {"The user's daughter is allergic to peanuts and hazelnuts",
       {{"plural", "is the daughter allergic to a peanut"},
        {"English sentence", "what allergies does the user's daughter have"}}},
  };
  return kFacts;
}

}  // namespace

std::vector<store::Memory> relevance_facts() {
  std::vector<store::Memory> out;
  for (size_t i = 0; i < facts().size(); ++i) {
    store::Memory m;
    m.id = "fact-" + std::to_string(i);
    m.content = facts()[i].content;
    m.created_at = "2023-01-01T08:00:00.000Z";
    out.push_back(std::move(m));
  }
  return out;
}

void measure_relevance(EngineProcess& engine) {
  struct Figures {
    int asked = 0, found = 0;
    double reciprocal = 0;
  };
  std::map<std::string, Figures> by_kind;
  Figures all;
  for (size_t i = 0; i < facts().size(); ++i) {
    const std::string id = "fact-" + std::to_string(i);
    for (const auto& q : facts()[i].questions) {
      std::string body;
      engine.post("/api/memory/search",
                  nlohmann::json{{"query", q.text}, {"project", nullptr}, {"limit", kRanks}}.dump(),
                  &body);
      auto j = nlohmann::json::parse(body, nullptr, false);
      size_t rank = 0;
      if (j.is_object() && j["memories"].is_array())
        for (size_t r = 0; r < j["memories"].size() && r < kRanks && !rank; ++r)
          if (j["memories"][r].value("id", "") == id) rank = r + 1;
      for (auto* f : {&by_kind[q.kind], &all}) {
        ++f->asked;
        f->found += rank > 0;
        f->reciprocal += rank > 0 ? 1.0 / static_cast<double>(rank) : 0;
      }
      if (!rank) std::printf("    not in the first 8: \"%s\" (%s)\n", q.text, id.c_str());
    }
  }
  auto line = [](const std::string& what, const Figures& f) {
    std::printf("  relevance: %-24s recall@8 %5.1f %%   MRR %.3f   (%d questions)\n", what.c_str(),
                100.0 * f.found / f.asked, f.reciprocal / f.asked, f.asked);
  };
  for (const auto& [kind, f] : by_kind) line(kind, f);
  line("all", all);
  std::fflush(stdout);
}

}  // namespace vorlo::bench
