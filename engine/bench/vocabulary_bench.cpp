// Searches of words found nowhere, on a store whose vocabulary holds 1,000,000 distinct words
// (or the count given as argument or in VORLO_BENCH_WORDS), of realistic and hostile shapes:
// the bench corpus's words, hundreds of thousands sharing their first three letters, long words
// of 20 to 40 letters sharing their first half, every word of three letters, accented, Cyrillic,
// Greek and Chinese words, words of digits. Each absent word is looked for once, through
// POST /api/memory/search of a real vorlo-core (as the dashboard asks), alone and in queries of
// 12 absent words; the engine's processor time and the wall time are printed per shape (p50,
// p95, max; per word for the queries of 12) beside the load average. Every reply's status is
// checked, and the program fails when one is not 200. The store is written in process through
// memories::insert (the store's own write path, in transactions of 1,000 memories), not the
// import route, which takes far longer for a million words; VORLO_BENCH_HOME keeps it between
// runs, VORLO_BENCH_ENGINE names another vorlo-core to measure.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_engine.h"
#include "bench/serve_process.h"
#include "serve/schema_modules.h"
#include "store/search_plan.h"
#include "store/search_tokenizer.h"
#include "store/search_vocabulary.h"
#include "store/store.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vorlo::bench::EngineProcess;
using Rng = std::mt19937_64;
using Letters = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

int gBadReplies = 0;  // 200 without a list of memories

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

Letters range_of(char32_t first, char32_t last) {
  Letters out;
  for (char32_t c = first; c <= last; ++c) out.push_back(utf8(c));
  return out;
}

const Letters kLatin = range_of(U'a', U'z');
const Letters kAccented = {"à", "â", "ä", "é", "è", "ê", "ë", "î", "ï", "ô", "ö", "ù", "û",
                           "ü", "ç", "a", "e", "i", "o", "u", "r", "s", "t", "n", "l"};
const Letters kCyrillic = range_of(U'а', U'я');
const Letters kGreek = [] {
  Letters out = range_of(U'α', U'ω');
  std::erase(out, utf8(U'ς'));
  return out;
}();
const Letters kChinese = range_of(0x4E00, 0x9FA5);
const Letters kDigits = range_of(U'0', U'9');

// n written with `width` letters of the alphabet: distinct n give distinct words.
std::string numbered(uint64_t n, const Letters& alphabet, int width) {
  std::string out;
  for (int i = 0; i < width; ++i, n /= alphabet.size()) out = alphabet[n % alphabet.size()] + out;
  return out;
}

std::string drawn(Rng& rng, const Letters& alphabet, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += alphabet[rng() % alphabet.size()];
  return out;
}

int between(Rng& rng, int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); }

// The first half of the long words that share it.
constexpr const char* kLongStart = "constitutionnellement";
constexpr int kWordsPerMemory = 40;

// The n-th vocabulary word beginning with "con" (7 to 17 letters).
std::string con_word(uint64_t n) {
  Rng rng(n);
  return "con" + numbered(n, kLatin, 4) + drawn(rng, kLatin, between(rng, 0, 10));
}

// The vocabulary's words by shape, `scale` of a million words in all, the "con" words aside.
struct Shape {
  const char* name;
  int count;  // at 1M words
  std::string (*word)(uint64_t n, Rng& rng);
};
const std::vector<Shape> kVocabulary = {
    {"long, sharing their first half", 50000,
     [](uint64_t n, Rng& rng) {
       return kLongStart + numbered(n, kLatin, 4) + drawn(rng, kLatin, between(rng, 0, 15));
     }},
    {"long", 100000,
     [](uint64_t n, Rng& rng) {
       std::string w = drawn(rng, kLatin, 2) + numbered(n, kLatin, 4);
       return w + drawn(rng, kLatin, between(rng, 20, 40) - static_cast<int>(w.size()));
     }},
    {"three letters", 17576, [](uint64_t n, Rng&) { return numbered(n, kLatin, 3); }},
    {"four letters", 100000, [](uint64_t n, Rng&) { return numbered(n * 4, kLatin, 4); }},
    {"five letters", 80000, [](uint64_t n, Rng&) { return numbered(n * 37, kLatin, 5); }},
    {"accented", 100000,
     [](uint64_t n, Rng& rng) {
       return "pré" + numbered(n, kLatin, 4) + drawn(rng, kAccented, between(rng, 1, 6));
     }},
    {"Cyrillic", 100000,
     [](uint64_t n, Rng& rng) {
       return "пре" + numbered(n, kCyrillic, 4) + drawn(rng, kCyrillic, between(rng, 0, 8));
     }},
    {"Greek", 40000,
     [](uint64_t n, Rng& rng) {
       return "προ" + numbered(n, kGreek, 4) + drawn(rng, kGreek, between(rng, 0, 6));
     }},
    {"Chinese", 30000, [](uint64_t n, Rng&) { return numbered(n * 13, kChinese, 2); }},
    {"references", 60000, [](uint64_t n, Rng&) { return "ref" + numbered(n, kDigits, 6); }},
    {"numbers", 40000, [](uint64_t n, Rng&) { return "19" + numbered(n * 17, kDigits, 6); }},
};

int64_t vocabulary_size(vorlo::store::Db& db) {
  return vorlo::store::query_int(db, "SELECT count(*) FROM search_words").value_or(0);
}

// Memories of kWordsPerMemory words each, written 1,000 memories to a transaction.
bool write_words(vorlo::store::Db& db, const std::vector<std::string>& words) {
  constexpr size_t kBatch = 1000 * kWordsPerMemory;
  for (size_t start = 0; start < words.size(); start += kBatch) {
    auto written = db.write([&]() -> vorlo::Result<void> {
      for (size_t i = start; i < std::min(words.size(), start + kBatch); i += kWordsPerMemory) {
        vorlo::store::Memory m{.project = "mots"};
        for (size_t j = i; j < std::min(words.size(), i + kWordsPerMemory); ++j)
          m.content += (j > i ? " " : "") + words[j];
        TRY(vorlo::store::memories::insert(db, std::move(m)));
      }
      return {};
    });
    if (!written) {
      std::fprintf(stderr, "seed: %s\n", written.error().c_str());
      return false;
    }
  }
  return true;
}

bool seed(vorlo::store::Db& db, int64_t total) {
  const auto t0 = Clock::now();
  const double scale = static_cast<double>(total) / 1e6;
  auto corpus = db.write([&]() -> vorlo::Result<void> {
    for (int n = 0; n < static_cast<int>(10000 * scale); ++n)
      TRY(vorlo::store::memories::insert(db, vorlo::bench::Corpus::memory(n)));
    return {};
  });
  if (!corpus) return false;
  const int64_t realistic = vocabulary_size(db);
  for (const auto& shape : kVocabulary) {
    Rng rng(shape.count);
    std::vector<std::string> words;
    for (int n = 0; n < static_cast<int>(shape.count * scale); ++n)
      words.push_back(shape.word(n, rng));
    if (!write_words(db, words)) return false;
  }
  // The rest begin with "con".
  uint64_t next = 0;
  for (int64_t have = vocabulary_size(db); have < total; have = vocabulary_size(db)) {
    std::vector<std::string> words;
    for (int64_t i = 0; i < total - have; ++i) words.push_back(con_word(next++));
    if (!write_words(db, words)) return false;
  }
  auto sharing = vorlo::store::query_int(
      db, "SELECT count(*) FROM search_words WHERE word >= 'con' AND word < 'coo'");
  std::printf(
      "seeded %lld words in %.0f s (%lld from the bench corpus's 10,000 memories, %lld beginning"
      " with \"con\"), through memories::insert in process\n",
      static_cast<long long>(vocabulary_size(db)),
      std::chrono::duration<double>(Clock::now() - t0).count(), static_cast<long long>(realistic),
      static_cast<long long>(sharing.value_or(0)));
  return true;
}

// Absent words by shape: the query word n of a shape, before the check that it is absent.
struct Query {
  const char* name;
  std::string (*word)(uint64_t n, Rng& rng);
};
const std::vector<Query> kAbsent = {
    {"23 letters, first 3 crowded", [](uint64_t, Rng& r) { return "con" + drawn(r, kLatin, 20); }},
    {"30-40 letters, first half crowded",
     [](uint64_t, Rng& r) { return kLongStart + drawn(r, kLatin, between(r, 9, 19)); }},
    {"4-5 letters", [](uint64_t, Rng& r) { return drawn(r, kLatin, between(r, 4, 5)); }},
    // A word being typed: it begins hundreds or thousands of words.
    {"4-5 letters, the start of 300-17,600",
     [](uint64_t, Rng& r) { return "con" + drawn(r, kLatin, between(r, 1, 2)); }},
    {"20-40 letters", [](uint64_t, Rng& r) { return drawn(r, kLatin, between(r, 20, 40)); }},
    {"accented, first 3 crowded",
     [](uint64_t, Rng& r) { return "Pré" + drawn(r, kAccented, between(r, 6, 14)); }},
    {"Cyrillic, first 3 crowded",
     [](uint64_t, Rng& r) { return "пре" + drawn(r, kCyrillic, between(r, 5, 15)); }},
    {"Greek", [](uint64_t, Rng& r) { return "προ" + drawn(r, kGreek, between(r, 5, 12)); }},
    {"Chinese", [](uint64_t, Rng& r) { return drawn(r, kChinese, between(r, 3, 4)); }},
    {"digits", [](uint64_t n,
                  Rng& r) { return (n % 2 ? "ref" : "19") + drawn(r, kDigits, between(r, 7, 9)); }},
    {"typo of a held word",
     [](uint64_t n, Rng& r) {
       std::string w = con_word(n * 7919 % 200000);
       w[between(r, 4, static_cast<int>(w.size()) - 1)] = static_cast<char>('a' + r() % 26);
       return w;
     }},
};

// Words found nowhere: in no record and in no vocabulary entry, each drawn once.
class AbsentWords {
 public:
  explicit AbsentWords(vorlo::store::Db& db) : db_(db) {}
  // Fewer than `count` when the shape gives too few.
  std::vector<std::string> draw(const Query& q, Rng& rng, size_t count) {
    std::vector<std::string> out;
    for (uint64_t n = 0; out.size() < count && n < 100 * count; ++n) {
      std::string w = q.word(n, rng);
      if (absent(w) && used_.insert(w).second) out.push_back(std::move(w));
    }
    return out;
  }

 private:
  bool absent(const std::string& w) {
    auto folded = vorlo::store::folded_words(db_.handle(), w);
    if (!folded || folded->size() != 1) return false;
    auto word = db_.cached("SELECT 1 FROM search_words WHERE word = ?1");
    auto text = db_.cached("SELECT 1 FROM memories_fts WHERE memories_fts MATCH ?1 LIMIT 1");
    if (!word || !text) return false;
    return !(*word)->bind(1, folded->front()).next().value_or(true) &&
           !(*text)->bind(1, vorlo::store::fts_phrase(w)).next().value_or(true);
  }
  vorlo::store::Db& db_;
  std::set<std::string> used_;
};

struct Figures {
  std::vector<double> cpu, wall;
  size_t found = 0;  // memories in the replies
};

std::string load_average() {
  std::string text = vorlo::bench::slurp("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// One search of `words`; its times divided by the count of words.
void search(EngineProcess& e, const std::vector<std::string>& words, Figures& f) {
  std::string q;
  for (const auto& w : words) q += (q.empty() ? "" : " ") + w;
  std::string body;
  const double cpu0 = e.cpu_ms();
  const double wall = e.post("/api/memory/search",
                             json{{"query", q}, {"project", nullptr}, {"limit", 20}}.dump(), &body);
  const double cpu = e.cpu_ms() - cpu0;
  const auto reply = json::parse(body, nullptr, false);
  if (!reply.is_object() || !reply["memories"].is_array()) {
    ++gBadReplies;
    std::fprintf(stderr, "  FAILED: no memories in the reply to %s\n", q.c_str());
  } else {
    f.found += reply["memories"].size();
  }
  const auto n = static_cast<double>(words.size());
  f.cpu.push_back(cpu / n);
  f.wall.push_back(wall / n);
}

double at(const std::vector<double>& sorted, double q) {
  return sorted[std::min(sorted.size() - 1,
                         static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

std::string percentiles(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  char out[64];
  std::snprintf(out, sizeof out, "%6.2f %6.2f %7.2f", at(ms, 0.5), at(ms, 0.95), ms.back());
  return out;
}

// Prints p50, p95 and max of both times; returns the p95 of processor time.
double print(const std::string& what, Figures f) {
  if (f.cpu.empty()) return 0;
  std::printf("  %-38s %s   %s  %4zu queries, %5.1f found\n", what.c_str(),
              percentiles(f.cpu).c_str(), percentiles(f.wall).c_str(), f.cpu.size(),
              static_cast<double>(f.found) / static_cast<double>(f.cpu.size()));
  std::sort(f.cpu.begin(), f.cpu.end());
  std::fflush(stdout);
  return at(f.cpu, 0.95);
}

// The absent words of each shape, alone and by dozens, drawn once.
struct Queries {
  std::vector<std::vector<std::string>> alone, dozens;
  std::vector<std::string> warm;
  std::vector<std::vector<double>> lookup_ms;  // processor time of the lookups of `alone`
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The vocabulary's lookups for each word, as a search makes them for a word found nowhere (up to
// 16 longer words, 3 words one edit away), in process: what they cost of the engine's time.
std::vector<double> lookup_ms(vorlo::store::Db& db, const std::vector<std::string>& words) {
  std::vector<double> out;
  for (const auto& w : words) {
    const auto folded = vorlo::store::folded_words(db.handle(), w);
    if (!folded || folded->size() != 1) continue;
    const double t0 = thread_cpu_ms();
    const bool read = vorlo::store::words_beginning(db, folded->front(), 16).has_value() &&
                      vorlo::store::typo_neighbours(db, folded->front(), 3).has_value();
    if (read) out.push_back(thread_cpu_ms() - t0);
  }
  return out;
}

Queries draw_queries(vorlo::store::Db& db, int rounds) {
  AbsentWords absent(db);
  Rng rng(20261217);
  Queries out;
  for (const auto& q : kAbsent) {
    out.alone.push_back(absent.draw(q, rng, 200 * rounds));
    out.dozens.push_back(absent.draw(q, rng, 12 * 40 * rounds));
    out.lookup_ms.push_back(lookup_ms(db, out.alone.back()));
  }
  out.warm = absent.draw(kAbsent[0], rng, 20);
  return out;
}

void measure(const fs::path& exe, const fs::path& home, const Queries& queries) {
  EngineProcess e(exe, home);
  if (!e.ready()) {
    std::fprintf(stderr, "the engine did not start\n");
    std::exit(1);  // NOLINT(concurrency-mt-unsafe): the bench ends from its only thread
  }
  std::printf("load average %s\n", load_average().c_str());
  std::printf("  %-38s %-22s   %-22s\n", "absent words (ms per word)", "processor p50 p95 max",
              "wall p50 p95 max");
  Figures floor, first;
  for (int i = 0; i < 50; ++i) search(e, {" "}, floor);
  for (const auto& w : queries.warm) search(e, {w}, first);
  print("search of no word (the HTTP exchange)", floor);
  print("first searches after start", first);
  double worst = 0;
  std::string worst_shape;
  for (size_t s = 0; s < kAbsent.size(); ++s) {
    Figures one, twelve;
    for (const auto& w : queries.alone[s]) search(e, {w}, one);
    const auto& dozens = queries.dozens[s];
    for (auto it = dozens.begin(); dozens.end() - it >= 12; it += 12)
      search(e, {it, it + 12}, twelve);
    std::printf("  %s\n", kAbsent[s].name);
    for (double p95 : {print("  one word", one), print("  12 words, per word", twelve)}) {
      if (p95 > worst) worst_shape = kAbsent[s].name;
      worst = std::max(worst, p95);
    }
    std::vector<double> lookup = queries.lookup_ms[s];
    if (!lookup.empty())
      std::printf("    %-36s %s\n", "the lookups alone, in process", percentiles(lookup).c_str());
  }
  std::printf("load average %s\n", load_average().c_str());
  std::printf("processor time per absent word, worst p95: %.2f ms (%s; goal 2 ms): %s\n", worst,
              worst_shape.c_str(), worst <= 2.0 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) try {
  const fs::path exe = vorlo::bench::engine_under_test(argv[0]);
  int64_t total = 1000000;
  if (argc > 1) {
    total = std::atoll(argv[1]);
  } else if (const char* env = std::getenv("VORLO_BENCH_WORDS"); env && *env) {
    total = std::atoll(env);
  }
  int rounds = 1;
  if (const char* env = std::getenv("VORLO_BENCH_ROUNDS"); env && *env)
    rounds = std::max(1, std::atoi(env));
  const char* kept = std::getenv("VORLO_BENCH_HOME");
  const fs::path home =
      kept && *kept
          ? fs::path(kept)
          : fs::temp_directory_path() / ("vorlo-vocabulary-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  Queries queries;
  {
    auto store = vorlo::store::Store::open(home, vorlo::serve::schema_modules(), 1);
    if (!store) {
      std::fprintf(stderr, "store: %s\n", store.error().c_str());
      return 1;
    }
    auto db = (*store)->acquire();
    if (!db) return 1;
    if (vocabulary_size(*db) < total && !seed(*db, total)) return 1;
    std::printf("%lld words in the vocabulary\n", static_cast<long long>(vocabulary_size(*db)));
    queries = draw_queries(*db, rounds);
  }  // closed before the engine starts
  measure(exe, home, queries);
  if (!kept || !*kept) fs::remove_all(home);
  if (EngineProcess::failures() + gBadReplies > 0) {
    std::printf("%d replies were not 200, %d had no memories\n", EngineProcess::failures(),
                gBadReplies);
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "vocabulary_bench: %s\n", e.what());
  return 1;
}
