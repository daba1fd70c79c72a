/*
 * Measures the engine's graph reply at limit 1000 over one EngineProcess connection. A warm-up
 * request first prints the reply's node, edge and byte counts. Then come plain and gzip-accepting
 * request times, with the engine's processor time and minor page faults per request, and a
 * three-second burst. It then watches how resident memory falls over two quiet seconds and times
 * single requests that each follow two seconds of quiet. Fault counts come from /proc/PID/stat,
 * and the processor and memory figures come from EngineProcess's accessors.
 */
#include "bench/bench_graph.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorlo::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kGraph = "/api/memory/graph?limit=1000";
constexpr auto kBurst = std::chrono::seconds(3);  // several of the engine's one-second passes
constexpr auto kQuiet = std::chrono::seconds(2);  // resident memory is back by then
// The resident size, 15 MiB written in kB, that the quiet loop waits for; back_ms stays -1 when
// rss_kb() never reaches it within kQuiet.
constexpr long kQuietGoalKb = 15 * 1024;

std::string label(const char* what, size_t bytes) {
  char text[96];
  std::snprintf(text, sizeof text, "%s (%zu KiB)", what, bytes / 1024);
  return text;
}

// The engine's minor page faults so far (/proc/PID/stat, field 10): on a virtual machine each
// costs tens of microseconds, so they tell where a reply's time goes.
double minor_faults(const EngineProcess& e) {
  std::ifstream in("/proc/" + std::to_string(e.pid()) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // Field 2, the process name, sits in parentheses and may hold spaces, so reading starts two
  // characters past the last ')' at field 3. The loop then counts up to field 10 and returns 0
  // when fewer fields are there.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 10 && fields >> field; ++i)
    if (i == 10) return std::stod(field);
  return 0;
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
  double cpu = e.cpu_ms(), faults = minor_faults(e);
  // The cost figures are averaged over every request of this loop: with rounds 5 that is 100
  // requests, and the two counters are divided by 100.
  for (int i = 0; i < 20 * rounds; ++i) plain.push_back(e.get(kGraph));
  const auto n = static_cast<double>(plain.size());
  cpu = (e.cpu_ms() - cpu) / n;
  faults = (minor_faults(e) - faults) / n;
  report(label("graph (limit 1000)", body.size()), plain);
  std::printf("  %-34s %.2f ms a request (on a busy machine, more telling than the times)\n",
              "graph: the engine's processor time", cpu);
  std::printf("  %-34s %.1f a request\n", "graph: the engine's page faults", faults);
  for (int i = 0; i < 20 * rounds; ++i)
    packed.push_back(e.get(kGraph, nullptr, {{"Accept-Encoding", "gzip"}}));
  report("graph, gzip as WebKit takes it", packed);

  // The burst has no fixed count: it holds as many back-to-back requests as fit in kBurst.
  for (auto end = Clock::now() + kBurst; Clock::now() < end;) burst.push_back(e.get(kGraph));
  report("graph: burst of 3 s", burst);
  long after_burst = e.rss_kb();
  auto quiet_from = Clock::now();
  long back_ms = -1;
  // Polls every 50 ms for kQuiet; back_ms keeps the time of the first poll at or under the goal,
  // and later polls do not change it.
  while (Clock::now() - quiet_from < kQuiet) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (back_ms < 0 && e.rss_kb() <= kQuietGoalKb)
      back_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quiet_from).count();
  }
  std::printf("  %-34s %ld kB, 2 s later %ld kB (under 15 MB after %ld ms)\n",
              "RSS after the burst", after_burst, e.rss_kb(), back_ms);
  std::vector<double> after_quiet;
  double quiet_cpu = 0, quiet_faults = 0;
  for (int i = 0; i < rounds; ++i) {
    double cpu0 = e.cpu_ms(), faults0 = minor_faults(e);
    after_quiet.push_back(e.get(kGraph));
    quiet_cpu += e.cpu_ms() - cpu0;
    quiet_faults += minor_faults(e) - faults0;
    // Sleeping after each request means the next one again meets an engine that has been quiet for
    // kQuiet.
    std::this_thread::sleep_for(kQuiet);
  }
  report("graph after 2 s of quiet", after_quiet);
  std::printf("  %-34s %.2f ms, %.0f page faults a request\n", "  processor time, page faults",
              quiet_cpu / rounds, quiet_faults / rounds);
}

}  // namespace vorlo::bench
