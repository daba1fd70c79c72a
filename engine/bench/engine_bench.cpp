// Engine figures: seeds 10,000 then 100,000 memories and prints p50/p95 of search, list and
// graph (limit 1,000) through a real vorlo-core, import throughput, and idle RSS.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "memory/transfer.h"
#include "store/store.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kVocabulary = 3000;
constexpr int kProjects = 25;
constexpr int kTags = 60;
constexpr int kSearches = 300, kLists = 100, kGraphs = 30;

std::mt19937 rng(42);

std::string word(int i) {
  static const char* kSyl[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "vi", "da", "re",
                               "po", "li", "ga", "mu", "ze", "fo", "ni", "sa", "tu", "be"};
  std::string w;
  for (int k = 0; k < 3; ++k, i /= 20) w += kSyl[i % 20];
  return w;
}

json make_items(int count, int offset) {
  // Zipf-like word choice: a few words are common, most are rare.
  std::uniform_real_distribution<double> u(0, 1);
  auto pick = [&] { return static_cast<int>(std::pow(u(rng), 2.5) * kVocabulary); };
  json items = json::array();
  for (int i = 0; i < count; ++i) {
    std::string content;
    int n = 8 + static_cast<int>(u(rng) * 30);
    for (int k = 0; k < n; ++k) content += (k ? " " : "") + word(pick());
    items.push_back({{"id", "m" + std::to_string(offset + i)},
                     {"content", content},
                     {"project", "projet" + std::to_string(static_cast<int>(u(rng) * kProjects))},
                     {"type", "note"},
                     {"importance", 1 + static_cast<int>(u(rng) * 10)},
                     {"tags", {"tag" + std::to_string(static_cast<int>(u(rng) * kTags))}},
                     {"created_at", "2026-01-01T00:00:00.000Z"}});
  }
  return items;
}

struct Engine {
  pid_t pid = -1;
  int port = 0;
  std::string token;
  ~Engine() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void start(Engine& e, const fs::path& exe, const fs::path& home) {
  fs::remove(home / "port");
  std::string env = "VORLO_HOME=" + home.string();
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("serve"),
                             const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
  std::vector<char*> envp = {env.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn(&e.pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  for (int i = 0; i < 1000 && e.port == 0; ++i) {
    auto t = slurp(home / "port");
    if (!t.empty())
      e.port = std::stoi(t);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  e.token = slurp(home / "token");
}

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
  };
  std::printf("  %-26s p50 %7.2f ms   p95 %7.2f ms   (%zu runs)\n", what, at(0.5), at(0.95),
              ms.size());
}

template <class F>
double time_ms(F&& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void measure(const fs::path& exe, const fs::path& home, int total) {
  Engine e;
  start(e, exe, home);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::printf("%d memories\n", total);
  std::printf("  %-26s %ld kB\n", "idle RSS", rss_kb(e.pid));
  httplib::Client c("127.0.0.1", e.port);
  c.set_read_timeout(60, 0);
  httplib::Headers h = {{"Authorization", "Bearer " + e.token}};
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> search, list, graph;
  for (int i = 0; i < kSearches; ++i) {
    std::string q = word(static_cast<int>(std::pow(u(rng), 2.5) * kVocabulary));
    if (i % 2) q += " " + word(static_cast<int>(std::pow(u(rng), 2.5) * kVocabulary));
    json body = {{"query", q}, {"project", nullptr}, {"limit", 20}};
    search.push_back(
        time_ms([&] { c.Post("/api/memory/search", h, body.dump(), "application/json"); }));
  }
  for (int i = 0; i < kLists; ++i)
    list.push_back(time_ms([&] { c.Get("/api/memory/list?limit=100&sort_by=date", h); }));
  for (int i = 0; i < kGraphs; ++i)
    graph.push_back(time_ms([&] { c.Get("/api/memory/graph?limit=1000", h); }));
  report("search (limit 20)", search);
  report("list (limit 100)", list);
  report("graph (limit 1000)", graph);
  std::printf("  %-26s %ld kB\n", "RSS after the runs", rss_kb(e.pid));
}

}  // namespace

int main(int, char** argv) {
  fs::path exe = fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "vorlo-core";
  fs::path home = fs::temp_directory_path() / ("vorlo-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);

  {  // import of 10,000 through the API, into an empty store
    Engine e;
    start(e, exe, home);
    std::string body = json{{"data", make_items(10000, 0)}, {"overwrite", false}}.dump();
    httplib::Client c("127.0.0.1", e.port);
    c.set_read_timeout(120, 0);
    httplib::Headers h = {{"Authorization", "Bearer " + e.token}};
    std::string reply = "no reply";
    double ms = time_ms([&] {
      if (auto r = c.Post("/api/memory/import", h, body, "application/json")) reply = r->body;
    });
    std::printf("import of 10,000 through the API: %.0f ms (%.0f memories/s, %s)\n", ms,
                10000 / (ms / 1000), reply.c_str());
  }
  measure(exe, home, 10000);

  {  // up to 100,000, straight into the store
    auto store = vorlo::store::Store::open(home, 1);
    if (!store) return 1;
    auto db = (*store)->acquire();
    auto items = make_items(90000, 10000);
    double ms = time_ms([&] { (void)vorlo::memory::import_memories(*db, items, false); });
    std::printf("import of 90,000 into the store: %.0f ms (%.0f memories/s)\n", ms,
                90000 / (ms / 1000));
  }
  measure(exe, home, 100000);
  fs::remove_all(home);
  return 0;
}
