#include "bench/bench_corpus.h"

#include <cmath>

namespace vorlo::bench {
namespace {

const std::vector<std::string> kFrenchCommon = {
    "de",   "la",    "le",   "et",   "les",  "à",    "un",   "une",   "des",   "du",
    "en",   "est",   "pour", "que",  "qui",  "dans", "pas",  "sur",   "au",    "avec",
    "il",   "elle",  "on",   "nous", "mon",  "ma",   "mes",  "son",   "sa",    "ce",
    "chez", "quand", "plus", "par",  "mais", "ou",   "se",   "ne",    "aux",   "leur",
    "tout", "très",  "a",    "sont", "été",  "fait", "bien", "aussi", "comme", "avant"};
const std::vector<std::string> kEnglishCommon = {
    "the",  "a",    "to",    "of",   "and",   "is",   "in",    "for", "that", "it",
    "on",   "with", "as",    "at",   "be",    "this", "by",    "are", "was",  "from",
    "or",   "an",   "not",   "but",  "about", "what", "does",  "do",  "he",   "she",
    "they", "we",   "has",   "have", "his",   "her",  "their", "my",  "when", "which",
    "will", "can",  "there", "so",   "all",   "if",   "more",  "out", "up",   "very"};
const std::vector<std::string> kEveryday = {
    "projet",      "user",      "code",         "réunion",  "client",   "travail",
    "prefers",     "team",      "rendez-vous",  "meeting",  "serveur",  "données",
    "think",       "likes",     "semaine",      "week",     "release",  "bug",
    "test",        "base",      "famille",      "voyage",   "docker",   "python",
    "design",      "interface", "budget",       "facture",  "contrat",  "équipe",
    "café",        "coffee",    "morning",      "matin",    "soir",     "evening",
    "lundi",       "friday",    "vendredi",     "monday",   "database", "sqlite",
    "rust",        "api",       "deploy",       "invoice",  "manager",  "collègue",
    "friend",      "ami",       "médecin",      "doctor",   "dentiste", "dentist",
    "appointment", "birthday",  "anniversaire", "cadeau",   "gift",     "livre",
    "book",        "film",      "movie",        "musique",  "music",    "sport",
    "vélo",        "running",   "yoga",         "santé",    "health",   "sommeil",
    "restaurant",  "recette",   "cuisine",      "jardin",   "maison",   "voiture",
    "train",       "avion",     "paris",        "lyon",     "london",   "berlin",
    "vacances",    "holiday",   "école",        "school",   "enfant",   "daughter",
    "son",         "wife",      "husband",      "deadline", "contract", "kubernetes",
    "typescript",  "react",     "linux",        "debian",   "backup",   "password",
    "préférence",  "couleur",   "thème",        "sombre",   "dark",     "theme"};

constexpr int kRareWords = 60000;
constexpr int kProjects = 25;
constexpr int kTags = 60;

// A small, fast generator seeded per memory, so memory n is the same in every run.
struct SplitMix {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // Zipf-like: low ranks are common.
  size_t rank(size_t n) { return static_cast<size_t>(std::pow(unit(), 2.5) * n); }
};

std::string rare(size_t i) {
  static const char* kSyl[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "vi", "da", "re",
                               "po", "li", "ga", "mu", "ze", "fo", "ni", "sa", "tu", "be"};
  std::string w;
  for (int k = 0; k < 4; ++k, i /= 20) w += kSyl[i % 20];
  return w;
}

}  // namespace

const std::vector<std::string>& Corpus::everyday_words() { return kEveryday; }

store::Memory Corpus::memory(int n) {
  SplitMix r{static_cast<uint64_t>(n) * 7919u + 1};
  bool french = r.unit() < 0.6;
  const auto& common = french ? kFrenchCommon : kEnglishCommon;
  std::string content;
  int words = 8 + static_cast<int>(r.unit() * 24);
  for (int k = 0; k < words; ++k) {
    double kind = r.unit();
    const std::string w = kind < 0.45  ? common[r.rank(common.size())]
                          : kind < 0.8 ? kEveryday[r.rank(kEveryday.size())]
                                       : rare(r.rank(kRareWords));
    if (k) content += ' ';
    content += w;
  }
  store::Memory m;
  m.id = "m" + std::to_string(n);
  m.content = std::move(content);
  m.project = "projet" + std::to_string(r.rank(kProjects));
  m.type = "note";
  m.importance = 1 + static_cast<int>(r.unit() * 10);
  m.tags = {"tag" + std::to_string(r.rank(kTags))};
  // Spread over 2024-2026, so date order is not insertion order.
  int day = static_cast<int>(r.unit() * 1000);
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:00:00.000Z", 2024 + day / 365,
                1 + (day % 365) / 31 % 12, 1 + day % 28, day % 24);
  m.created_at = date;
  return m;
}

std::string Corpus::rare_word() {
  std::uniform_int_distribution<size_t> d(kRareWords / 20, kRareWords / 4);
  return rare(d(rng_));
}

std::vector<QueryClass> query_classes(Corpus& corpus) {
  std::vector<QueryClass> out;
  out.push_back({"one common word", {"projet", "user", "code", "réunion", "client"}});
  out.push_back(
      {"two words",
       {"docker python", "budget facture", "famille voyage", "release bug", "coffee morning"}});
  QueryClass rare{"a rare word", {}};
  for (int i = 0; i < 5; ++i) rare.queries.push_back(corpus.rare_word());
  out.push_back(rare);
  out.push_back({"an absent word", {"zqxjwv", "kwyjibo", "flurbex", "xyzzyq", "plughz"}});
  out.push_back({"French sentence",
                 {"quand est mon rendez-vous chez le dentiste",
                  "qu'est-ce que je préfère comme thème de couleur",
                  "quel est le budget du projet avec le client",
                  "où en est la facture de la réunion de lundi",
                  "que fait ma famille pendant les vacances"}});
  out.push_back({"English sentence",
                 {"what does the user think about SQLite", "when is the dentist appointment",
                  "which database does the team use for the release",
                  "what is the user's favourite coffee in the morning",
                  "does the user prefer a dark theme"}});
  out.push_back({"\"de\" alone", {"de"}});
  return out;
}

}  // namespace vorlo::bench
