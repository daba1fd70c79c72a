#include "bench/bench_graph.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace vorlo::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kGraph = "/api/memory/graph?limit=1000";
constexpr auto kBurst = std::chrono::seconds(3);  // several of the engine's one-second passes
constexpr auto kQuiet = std::chrono::seconds(2);  // resident memory is back by then
constexpr long kQuietGoalKb = 15 * 1024;

std::string label(const char* what, size_t bytes) {
  char text[96];
  std::snprintf(text, sizeof text, "%s (%zu KiB)", what, bytes / 1024);
  return text;
}

}  // namespace

void measure_graph(EngineProcess& e, int rounds) {
  std::string body;
  e.get(kGraph, &body);  // the first read of the store's pages is not the graph's own cost
  auto reply = nlohmann::json::parse(body, nullptr, false);
  size_t nodes = reply.is_object() ? reply["nodes"].size() : 0;
  std::printf("  graph reply: %zu nodes, %zu edges, %zu bytes\n", nodes,
              reply.is_object() ? reply["edges"].size() : 0, body.size());

  std::vector<double> plain, packed, burst;
  double cpu = e.cpu_ms();
  for (int i = 0; i < 20 * rounds; ++i) plain.push_back(e.get(kGraph));
  cpu = (e.cpu_ms() - cpu) / static_cast<double>(plain.size());
  report(label("graph (limit 1000)", body.size()), plain);
  std::printf("  %-34s %.2f ms a request (on a busy machine, more telling than the times)\n",
              "graph: the engine's processor time", cpu);
  for (int i = 0; i < 20 * rounds; ++i)
    packed.push_back(e.get(kGraph, nullptr, {{"Accept-Encoding", "gzip"}}));
  report("graph, gzip as WebKit takes it", packed);

  for (auto end = Clock::now() + kBurst; Clock::now() < end;) burst.push_back(e.get(kGraph));
  report("graph: burst of 3 s", burst);
  long after_burst = e.rss_kb();
  auto quiet_from = Clock::now();
  long back_ms = -1;
  while (Clock::now() - quiet_from < kQuiet) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (back_ms < 0 && e.rss_kb() <= kQuietGoalKb)
      back_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quiet_from).count();
  }
  std::printf("  %-34s %ld kB, 2 s later %ld kB (under 15 MB after %ld ms)\n",
              "RSS after the burst", after_burst, e.rss_kb(), back_ms);
  std::vector<double> after_quiet;
  for (int i = 0; i < rounds; ++i) {
    after_quiet.push_back(e.get(kGraph));
    std::this_thread::sleep_for(kQuiet);
  }
  report("graph after 2 s of quiet", after_quiet);
}

}  // namespace vorlo::bench
