/*
 * Generates the benchmark's memories and queries deterministically. Each item number seeds its own
 * SplitMix with a salt per kind, so any item can be rebuilt alone and in any order. Content words
 * are drawn by rank from a Zipf table over 40,000 lemmas; the first 40 come from hand lists and
 * the rest are assembled from syllables. Function words are mixed in, skewed toward the start of
 * their lists. query_classes names the query makers so they can be run in turn.
 */
#include "bench/bench_corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "bench/bench_relevance.h"

namespace vorlo::bench {
namespace {

constexpr size_t kLemmas = 40000;
constexpr int kProjects = 40;
constexpr int kTags = 80;
// Memories with n % 50 == 25 (25, 75, 125…) are distractors, and distractor k goes to memory 50k +
// 25.
constexpr int kDistractorEvery = 50;

// A small, fast generator seeded per item, so item n is the same in every run.
struct SplitMix {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the high bits of next() and scales them into [0, 1), so below(n) always falls in 0 to n
  // - 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  size_t below(size_t n) { return static_cast<size_t>(unit() * static_cast<double>(n)); }
};

const std::vector<std::string> kFrenchFunction = {
    "de",   "la",   "le",   "et",   "les",  "à",    "un",    "une",   "des",   "du",
    "en",   "est",  "pour", "que",  "qui",  "dans", "pas",   "sur",   "au",    "avec",
    "il",   "elle", "on",   "nous", "mon",  "ma",   "mes",   "son",   "sa",    "ce",
    "chez", "plus", "par",  "mais", "ou",   "se",   "ne",    "aux",   "leur",  "tout",
    "très", "a",    "sont", "été",  "fait", "bien", "aussi", "comme", "avant", "après"};
const std::vector<std::string> kEnglishFunction = {
    "the",  "a",    "to",    "of",   "and",   "is",   "in",    "for", "that", "it",
    "on",   "with", "as",    "at",   "be",    "this", "by",    "are", "was",  "from",
    "or",   "an",   "not",   "but",  "about", "what", "does",  "do",  "he",   "she",
    "they", "we",   "has",   "have", "his",   "her",  "their", "my",  "when", "which",
    "will", "can",  "there", "so",   "all",   "if",   "more",  "out", "up",   "very"};
// The most common content words of notes, before the generated long tail.
const std::vector<std::string> kFrenchCommon = {
    "projet",  "travail",  "réunion",  "client",   "maison",      "famille",  "semaine", "jour",
    "temps",   "fois",     "équipe",   "question", "rendez-vous", "matin",    "soir",    "année",
    "voiture", "enfant",   "école",    "médecin",  "facture",     "budget",   "serveur", "données",
    "code",    "version",  "problème", "idée",     "livre",       "film",     "musique", "cuisine",
    "voyage",  "vacances", "santé",    "sport",    "ami",         "collègue", "courses", "appel"};
const std::vector<std::string> kEnglishCommon = {
    "time",    "work",   "project", "meeting", "user",     "team",     "day",     "week",
    "people",  "year",   "way",     "thing",   "question", "idea",     "problem", "code",
    "server",  "data",   "release", "bug",     "test",     "customer", "invoice", "budget",
    "school",  "doctor", "family",  "friend",  "book",     "movie",    "music",   "trip",
    "holiday", "health", "sport",   "morning", "evening",  "call",     "car",     "house"};

const std::vector<std::string> kFrenchSyllables = {
    "ba",  "che", "ton", "ri",  "lo",  "mé",  "vi", "gra", "pou", "san", "dé", "ma",
    "fra", "ti",  "be",  "lan", "cor", "nu",  "pé", "sol", "va",  "ro",  "gé", "mon",
    "tre", "zi",  "lou", "pa",  "bri", "den", "fé", "nor", "cha", "leu", "vé", "mar"};
const std::vector<std::string> kEnglishSyllables = {
    "wa",  "ther", "ling", "ton", "bri", "sto",  "mar", "ket",  "pen", "dle", "row", "fi",
    "gar", "den",  "shin", "lo",  "ver", "nick", "ham", "ble",  "cro", "ft",  "sle", "dor",
    "tan", "mo",   "west", "ry",  "hol", "bit",  "clu", "ster", "win", "nel", "par", "sy"};
// Syllables no generated word has.
const std::vector<std::string> kAbsentSyllables = {"zu",  "qa",  "xo",  "kyw", "jiq",
                                                   "vux", "zeq", "wox", "quz", "yx"};

const std::vector<std::string> kFrenchEndings = {"", "s", "er", "ait", "é", "ons", "ée", "ant"};
const std::vector<std::string> kEnglishEndings = {"", "s", "ed", "ing", "er", "ly"};

std::string syllables(size_t i, const std::vector<std::string>& from, int count) {
  std::string w;
  // Takes i's digits in the base of the list's size, lowest first. Example: i = 37 with 36 French
  // syllables gives indexes 1, 1, 0: "checheba".
  for (int k = 0; k < count; ++k, i /= from.size()) w += from[i % from.size()];
  return w;
}

// The lemma of rank r (0: the most common).
std::string lemma(size_t r, bool french) {
  const auto& common = french ? kFrenchCommon : kEnglishCommon;
  if (r < common.size()) return common[r];
  // Ranks of 40 and above become three syllables, given by the digits of r * 7919 + 13 in base 36.
  return syllables(r * 7919 + 13, french ? kFrenchSyllables : kEnglishSyllables, 3);
}

// A lemma's word in one of its inflections; the common words take a plural only.
std::string inflected(size_t r, bool french, SplitMix& rng) {
  const auto& common = french ? kFrenchCommon : kEnglishCommon;
  std::string w = lemma(r, french);
  // A hand-list word gets an "s" one time in five. Generated lemmas take any ending with equal
  // odds, the empty one included.
  if (r < common.size()) return rng.unit() < 0.2 ? w + "s" : w;
  const auto& endings = french ? kFrenchEndings : kEnglishEndings;
  return w + endings[rng.below(endings.size())];
}

// Zipf's law over the lemmas: P(r) proportional to 1 / (r + 1).
size_t zipf_rank(SplitMix& rng) {
  // Built once, on first use. Entry r holds the share of draws falling on ranks 0 to r.
  static const std::vector<double> cdf = [] {
    std::vector<double> c(kLemmas);
    double sum = 0;
    for (size_t r = 0; r < kLemmas; ++r) c[r] = sum += 1.0 / static_cast<double>(r + 1);
    for (auto& x : c) x /= sum;
    return c;
  }();
  // With the harmonic sum near 11.17 for 40,000 ranks, rank 0 gets about 9% of draws, rank 1 about
  // 4.5% and rank 39 about 0.2%.
  auto it = std::lower_bound(cdf.begin(), cdf.end(), rng.unit());
  // The min keeps the rank in range should lower_bound reach the end through rounding.
  return std::min(kLemmas - 1, static_cast<size_t>(it - cdf.begin()));
}

const std::string& function_word(bool french, SplitMix& rng) {
  const auto& words = french ? kFrenchFunction : kEnglishFunction;
  // Squaring the uniform draw favours early entries. Index 0 comes up whenever the draw is below
  // about 0.141, some 14% of the time, and index 49 only above about 0.99.
  return words[static_cast<size_t>(std::pow(rng.unit(), 2.0) * static_cast<double>(words.size()))];
}

// Words of notes: function words and Zipf-drawn content words.
std::string note_text(SplitMix& rng, bool french, int words) {
  std::string out;
  for (int k = 0; k < words; ++k) {
    if (k) out += ' ';
    // Each word is a function word with probability 0.45, else an inflected Zipf-ranked lemma; a
    // 20-word note holds about 9 function words.
    out += rng.unit() < 0.45 ? function_word(french, rng) : inflected(zipf_rank(rng), french, rng);
  }
  return out;
}

std::string date_of(SplitMix& rng) {
  // Spread over 2024-2026, so date order is not insertion order.
  const int day = static_cast<int>(rng.unit() * 1000);
  // The day stays at 28 or below, so every date is valid. Example: day 400 gives year offset 1,
  // month 2, day 9 and hour 16.
  std::array<char, 40> date{};
  std::snprintf(date.data(), date.size(), "%04d-%02d-%02dT%02d:00:00.000Z", 2024 + day / 365,
                1 + (day % 365) / 31 % 12, 1 + day % 28, day % 24);
  return date.data();
}

// The salt differs per kind: 1 for memories, 3 to 8 for the queries and new notes. The same n thus
// gives unrelated draws in each kind.
SplitMix rng_of(int n, uint64_t salt) { return SplitMix{static_cast<uint64_t>(n) * 7919u + salt}; }

}  // namespace

store::Memory Corpus::memory(int n) {
  SplitMix r = rng_of(n, 1);
  // Every later draw depends on the order of the calls below; reordering them changes every
  // memory.
  const bool french = r.unit() < 0.55;
  store::Memory m;
  m.id = "m" + std::to_string(n);
  // Project names use generated lemmas of ranks 40 to 79, so there are 40 per language.
  m.project = "projet-" + lemma(r.below(kProjects) + 40, french);
  if (n % kDistractorEvery == kDistractorEvery / 2) {
    // The distractor index is n / 50, given a fresh random number; the distractor's own project,
    // when set, replaces the drawn one.
    auto d = relevance_distractor(static_cast<size_t>(n / kDistractorEvery), r.next());
    // Distractors get 3 to 12 extra words after the fact's text; other memories get 8 to 29 words.
    m.content = d.content + ' ' + note_text(r, french, 3 + static_cast<int>(r.below(10)));
    if (!d.project.empty()) m.project = d.project;
  } else {
    m.content = note_text(r, french, 8 + static_cast<int>(r.below(22)));
  }
  m.type = "note";
  m.importance = 1 + static_cast<int>(r.below(10));
  // Tags use ranks 60, 63 … 297 in the language other than the content's.
  m.tags = {"tag-" + lemma(r.below(kTags) * 3 + 60, !french)};
  m.created_at = date_of(r);
  return m;
}

std::string Corpus::common_word(int n) {
  // 160 distinct queries before any comes again.
  const auto k = static_cast<size_t>(n);
  // Example: n = 85 gives rank 5 of the French list, since 85 / 40 = 2 is even, plus an "s"
  // because 85 / 80 = 1 is odd: "familles".
  const std::string w = lemma(k % 40, k / 40 % 2 == 0);
  return k / 80 % 2 ? w + "s" : w;
}

std::string Corpus::two_words(int n) {
  SplitMix r = rng_of(n, 3);
  const bool french = r.unit() < 0.5;
  // Ranks are clamped at 2999, so both words stay within the first 3,000 and every draw past that
  // becomes rank 2999.
  std::string a = inflected(std::min<size_t>(zipf_rank(r), 2999), french, r);
  return a + " " + inflected(std::min<size_t>(zipf_rank(r), 2999), french, r);
}

std::string Corpus::rare_word(int n) {
  SplitMix r = rng_of(n, 4);
  // Ranks 8,000 to 39,999, each in its base form with no ending.
  return lemma(8000 + r.below(kLemmas - 8000), r.unit() < 0.5);
}

std::string Corpus::absent_word(int n) {
  SplitMix r = rng_of(n, 5);
  return syllables(r.next(), kAbsentSyllables, 3);
}

std::string Corpus::sentence(int n, bool french) {
  static const std::vector<std::string> kFrenchStarts = {"quand est",  "qu'est-ce que", "comment",
                                                         "pourquoi",   "quel est",      "où en est",
                                                         "est-ce que", "qui a"};
  static const std::vector<std::string> kEnglishStarts = {
      "when is", "what did", "how does", "why is", "which", "where is", "did the user", "who"};
  SplitMix r = rng_of(n, french ? 6 : 7);
  const auto& starts = french ? kFrenchStarts : kEnglishStarts;
  std::string out = starts[r.below(starts.size())];
  const int words = 8 + static_cast<int>(r.below(5));
  // Words already in the start are counted by their spaces. Example: "qu'est-ce que" counts 2, so
  // a target of 10 appends 8 words.
  int have = static_cast<int>(std::count(out.begin(), out.end(), ' ')) + 1;
  for (; have < words; ++have)
    out += " " + (r.unit() < 0.4 ? function_word(french, r) : inflected(zipf_rank(r), french, r));
  return out;
}

std::string Corpus::new_note(int n) {
  SplitMix r = rng_of(n, 8);
  // 55% French and 10 to 24 words, drawn like a memory's content.
  return note_text(r, r.unit() < 0.55, 10 + static_cast<int>(r.below(15)));
}

std::vector<QueryClass> query_classes() {
  // Captureless lambdas convert to the plain function pointers that QueryClass holds.
  return {{"one common word", Corpus::common_word},
          {"two words", Corpus::two_words},
          {"a rare word", Corpus::rare_word},
          {"an absent word", Corpus::absent_word},
          {"French sentence", [](int n) { return Corpus::sentence(n, true); }},
          {"English sentence", [](int n) { return Corpus::sentence(n, false); }}};
}

}  // namespace vorlo::bench
