/*
 * Builds the relevance benchmark's data and scores the engine on it. A fixed table of facts, each
 * with reworded questions and distractor texts, supplies the memories inserted first
 * (relevance_facts, ids fact-<index>) and the distractors spread through the corpus
 * (relevance_distractor). measure_relevance asks each question of the engine's search route, and
 * of a bm25 query run directly on the store file opened read-only. It looks for the fact's rank
 * among the first eight ids of each answer. Recall and reciprocal rank are summed per question
 * kind and overall.
 */
#include "bench/bench_relevance.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "store/search_plan.h"
#include "store/search_terms.h"
#include "store/store.h"

namespace vorlo::bench {
namespace {

// kRanks is both the limit sent to the engine and the cut-off in rank_of, while bm25_ids writes
// LIMIT 8 in its SQL, so the two must change together to keep both sides comparable.
constexpr size_t kRanks = 8;

// kind is the label figures are grouped under; since by_kind is a std::map, kinds print in sorted
// order, and questions sharing a kind string pool into one line.
struct Question {
  const char* kind;
  const char* text;
};
// project is empty for all facts but one; a distractor carries its fact's project, so both land in
// the same project.
struct Fact {
  const char* content;
  const char* project;
  std::vector<Question> questions;
  // Newer memories with the fact's words, but not what answers the questions.
  std::vector<const char*> distractors;
};

// Built once on first call as a function-local static. Its order fixes the ids: entry i becomes
// fact-i, so reordering or inserting entries changes which memory each question expects, and a
// store seeded earlier keeps the old contents under those ids.
const std::vector<Fact>& facts() {
  static const std::vector<Fact> kFacts = {
      {"Le vaccin contre la grippe de la famille est prévu chez le médecin le 3 novembre",
       "",
       {{"missing accents", "quand est prevu le vaccin de la famille chez le medecin"},
        {"one-letter typo", "rendez-vous vacicn famille"}},
       {"La famille est passée chez le médecin pour la grippe de Paul",
        "Le médecin a prévu une visite pour la famille", "Le vaccin du chien"}},
      {"Les chevaux de ma fille sont au club équestre le samedi",
       "",
       {{"plural", "où est le cheval de ma fille"}, {"missing accents", "club equestre samedi"}},
       {"Ma fille joue au club de tennis le samedi", "Le cheval du voisin est malade",
        "Le club de lecture se réunit le samedi"}},
      {"Ma femme nageait chaque matin avant le travail",
       "",
       {{"conjugation", "quand ma femme nage-t-elle"},
        {"French sentence", "est-ce que ma femme va nager le matin avant le travail"}},
       {"Ma femme part au travail chaque matin", "Le matin avant le travail je lis le journal",
        "Il nage le dimanche"}},
      {"The user is organising the team offsite in Lisbon for the release",
       "",
       {{"conjugation", "who organised the offsite"},
        {"one-letter typo", "when is the team offstie"}},
       {"The team is preparing the release", "The user is organising a birthday party",
        "The team met in Lisbon last year"}},
      {"Projet Atlas : la base du projet a migré de Oracle vers SQLite",
       "",
       {{"conjugation", "le projet Atlas migre vers quelle base"},
        {"French sentence", "de quelle base le projet Atlas est-il parti pour aller vers sqlite"}},
       {"Le projet Atlas a une nouvelle base de clients", "SQLite est utilisé par le projet",
        "La base du projet Orion est prête"}},
      {"Le dentiste a recommandé une gouttière pour les dents la nuit",
       "",
       {{"plural", "pourquoi le dentiste recommande des gouttières"},
        {"one-letter typo", "goutiere dentiste"}},
       {"Le dentiste a recommandé un nouveau dentifrice", "Rendez-vous chez le dentiste mardi",
        "La gouttière du toit fuit"}},
      {"The user's son plays football every Tuesday evening",
       "",
       {{"conjugation", "when does my son play football"},
        {"English sentence", "what sport does the user's son play on tuesdays"}},
       {"The user's son plays the piano", "Football match on the TV every evening",
        "The user plays tennis on Tuesday"}},
      {"Le client Dupont paie ses factures avec trente jours de retard",
       "",
       {{"conjugation", "le client Dupont payait-il ses factures en retard"},
        {"plural", "retards de facture du client dupont"}},
       {"Le client Martin paie ses factures en avance", "La facture du client est en retard",
        "Dupont a appelé pour le devis"}},
      {"Réservation au restaurant végétarien pour l'anniversaire de Marc",
       "",
       {{"missing accents", "restaurant vegetarien anniversaire marc"},
        {"one-letter typo", "restaurant vegetairen"}},
       {"Réservation au restaurant pour l'anniversaire de Léa", "Marc a appelé le restaurant",
        "Cadeau d'anniversaire pour Marc"}},
      {"The kubernetes cluster backups run every night at two",
       "",
       {{"plural", "when does the kubernetes cluster backup run"},
        {"one-letter typo", "kubernetse clsuter backup"}},
       {"The kubernetes cluster was upgraded", "Backups of the laptop run every week",
        "The cluster runs the staging apps"}},
      {"La recette préférée de la famille est le gratin dauphinois",
       "",
       {{"plural", "les gratins préférés de la famille"},
        {"French sentence", "quelle recette de gratin la famille aime le plus"}},
       {"La recette de la tarte de la famille", "Le plat préféré de la famille est la soupe",
        "Le gratin a brûlé hier"}},
      {"The user prefers window seats on long flights to Berlin",
       "",
       {{"plural", "which seat does the user want on a flight"},
        {"English sentence", "what kind of seat does the user like when flying to berlin"}},
       {"The user prefers trains to flights", "Flights to Berlin are cheap in March",
        "The user likes long walks"}},
      {"Le mot de passe du routeur de la maison est rangé dans le coffre bleu",
       "",
       {{"missing accents", "ou est range le mot de passe du routeur"},
        {"French sentence", "dans quel coffre est le mot de passe du routeur de la maison"}},
       {"Changer le mot de passe de la messagerie", "Le routeur du bureau redémarre la nuit",
        "Le coffre de la voiture est plein"}},
      {"The manager approved the budget for the new espresso machine",
       "",
       {{"conjugation", "who approves the espresso machine budget"},
        {"English sentence", "did the manager say yes to the espresso machine"}},
       {"The manager approved the holiday plan", "The budget for the new laptop is tight",
        "The coffee machine is broken again"}},
      {"Ma fille a commencé les cours de violoncelle au conservatoire",
       "",
       {{"conjugation", "quand ma fille commence-t-elle le violoncelle"},
        {"one-letter typo", "cours de violoncele"}},
       {"Ma fille a commencé la natation", "Les cours de guitare reprennent lundi",
        "Concert au conservatoire samedi"}},
      {"The user's daughter is allergic to peanuts and hazelnuts",
       "",
       {{"plural", "is the daughter allergic to a peanut"},
        {"English sentence", "what allergies does the user's daughter have"}},
       {"The user's daughter likes hazelnut cake", "The daughter is at school until four",
        "The user is allergic to cats"}},
      {"Objectif : courir le marathon de Paris en moins de quatre heures",
       "marathon-de-paris",
       {{"project name", "marathon"}, {"conjugation", "je cours le marathon en combien"}},
       {"Je vais au travail à vélo", "Sortie longue de vingt kilomètres dimanche",
        "Inès a son cours de violon", "Acheter des chaussures de course"}},
      {"Le vinomoconers du laboratoire est rangé dans l'armoire du fond",
       "",
       {{"word as typed", "vinomoconers"}, {"word as typed", "où est le vinomoconers"}},
       {"Le vinomoconer du labo est en panne", "Les vinomoconer neufs arrivent lundi",
        "Le vinomoconerait-il mieux"}},
      {"We decided to keep Postgres as the database for billing",
       "",
       {{"long question", "what did we decide about the database for billing last time?"},
        {"long question", "remind me which database we chose for the billing service"}},
       {"We decided to move the meeting to Friday", "The database server needs more memory",
        "Last time we talked about the roadmap"}},
      {"Nous avons choisi l'hôtel près de la gare pour le séminaire de juin",
       "",
       {{"long question", "tu te souviens de ce qu'on avait choisi comme hôtel pour le séminaire"},
        {"missing accents", "hotel du seminaire de juin"}},
       {"Nous avons choisi la date du dîner", "Le séminaire de l'équipe commence lundi",
        "La gare est fermée dimanche"}},
  };
  return kFacts;
}

// Accumulates one question per add. For example, ranks 1, 4 and 0 give asked 3, found 2 and
// reciprocal 1.25, printed as recall 66.7 % and MRR 0.417.
struct Figures {
  int asked = 0, found = 0;
  double reciprocal = 0;
  void add(size_t rank) {
    ++asked;
    // A rank of 0 means not found: it adds nothing to found or to reciprocal but still counts in
    // asked.
    found += rank > 0;
    reciprocal += rank > 0 ? 1.0 / static_cast<double>(rank) : 0;
  }
};

// The rank (from 1, 0 when not in the first kRanks) of `id` in a list of ids.
size_t rank_of(const std::vector<std::string>& ids, const std::string& id) {
  // Only the first kRanks entries are looked at, whatever the list's length; an id at index 2
  // gives rank 3.
  for (size_t r = 0; r < ids.size() && r < kRanks; ++r)
    if (ids[r] == id) return r + 1;
  return 0;
}

// Posts the question with no project and limit kRanks, and returns the ids of the reply's memories
// in order. A reply that is not JSON or has no memories array gives an empty list, so the question
// scores 0. A memory without an id gives an empty string.
std::vector<std::string> engine_ids(EngineProcess& engine, const char* text) {
  std::string body;
  engine.post("/api/memory/search",
              nlohmann::json{{"query", text}, {"project", nullptr}, {"limit", kRanks}}.dump(),
              &body);
  std::vector<std::string> ids;
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_object() && j["memories"].is_array())
    for (const auto& m : j["memories"]) ids.push_back(m.value("id", ""));
  return ids;
}

// bm25 over the same index: the query's words (in every form), any of them.
std::vector<std::string> bm25_ids(store::Db& db, const char* text) {
  std::string match;
  // Joins every word store::search_terms yields, each passed through store::fts_phrase, with OR,
  // so a memory needs only one of them to match.
  for (const auto& w : store::search_terms(text).words)
    match += (match.empty() ? "" : " OR ") + store::fts_phrase(w);
  std::vector<std::string> ids;
  // A question with no words runs no query and scores 0 for bm25.
  if (match.empty()) return ids;
  // SQLite's FTS5 bm25() is lower for better matches, so ascending order puts the best first. The
  // join on seq = rowid maps each index row back to its memory's id.
  auto st = db.prepare(
      "SELECT m.id FROM memories_fts f JOIN memories m ON m.seq = f.rowid"
      " WHERE memories_fts MATCH ?1 ORDER BY bm25(memories_fts) LIMIT 8");
  // A statement that fails to prepare leaves the list empty, counting the question as not found
  // for bm25.
  if (!st) return ids;
  st->bind(1, match);
  while (st->next().value_or(false)) ids.push_back(st->text(0));
  return ids;
}

// Each Figures given here has asked above zero, since every fact has questions, so the divisions
// are defined.
void line(const char* who, const std::string& what, const Figures& f) {
  std::printf("  relevance (%s): %-16s recall@8 %5.1f %%   MRR %.3f   (%d questions)\n", who,
              what.c_str(), 100.0 * f.found / f.asked, f.reciprocal / f.asked, f.asked);
}

}  // namespace

// The facts get their table index as id and one fixed created_at. facts_are_oldest in the driver
// checks their seq against the other memories, which is why they must be imported before anything
// else.
std::vector<store::Memory> relevance_facts() {
  std::vector<store::Memory> out;
  for (size_t i = 0; i < facts().size(); ++i) {
    store::Memory m;
    m.id = "fact-" + std::to_string(i);
    m.content = facts()[i].content;
    m.project = facts()[i].project;
    m.created_at = "2023-01-01T08:00:00.000Z";
    out.push_back(std::move(m));
  }
  return out;
}

// n cycles through the facts, and n / count plus seed % 7 picks one of that fact's distractors.
// With 20 facts, n 45 and seed 10: fact 5, the dentist's, then (2 + 3) % 3 = 2 picks "La gouttière
// du toit fuit", with an empty project.
Distractor relevance_distractor(size_t n, uint64_t seed) {
  const Fact& f = facts()[n % facts().size()];
  const char* text = f.distractors[(n / facts().size() + seed % 7) % f.distractors.size()];
  return {text, f.project};
}

void measure_relevance(EngineProcess& engine, const std::filesystem::path& home) {
  // If the store cannot be opened, db is empty and every question scores 0 for bm25 while the
  // engine side is still measured.
  auto db = store::Db::open(store::store_file(home), store::Db::Access::ReadOnly);
  // Per kind: first holds the engine's figures, second bm25's.
  std::map<std::string, std::pair<Figures, Figures>> by_kind;
  Figures ours, bm25;
  for (size_t i = 0; i < facts().size(); ++i) {
    const std::string id = "fact-" + std::to_string(i);
    for (const auto& q : facts()[i].questions) {
      const size_t rank = rank_of(engine_ids(engine, q.text), id);
      const size_t other = db ? rank_of(bm25_ids(*db, q.text), id) : 0;
      by_kind[q.kind].first.add(rank);
      by_kind[q.kind].second.add(other);
      ours.add(rank);
      bm25.add(other);
      // Only the engine's misses are printed, one line per question, before the summary lines.
      if (!rank) std::printf("    not in the first 8: \"%s\" (%s)\n", q.text, id.c_str());
    }
  }
  for (const auto& [kind, f] : by_kind) {
    line("engine", kind, f.first);
    line("bm25  ", kind, f.second);
  }
  line("engine", "all", ours);
  line("bm25  ", "all", bm25);
  // Flushes so the figures are written out before the run goes on, even when stdout is buffered.
  std::fflush(stdout);
}

}  // namespace vorlo::bench
