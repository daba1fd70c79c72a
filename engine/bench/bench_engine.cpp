/*
 * Runs the engine as a child process and measures it from outside. The constructor starts the
 * server on a home directory, waits for its port file and reads its token, then keeps one
 * keep-alive client sending that token. Each get or post returns its wall time in milliseconds and
 * counts a failure for any answer other than 200. Memory and processor time are read from the
 * child's /proc entries, and report prints percentiles of a set of timings.
 */
#include "bench/bench_engine.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/bench_mcp.h"
#include "bench/serve_process.h"

namespace vorlo::bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since_ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

EngineProcess::EngineProcess(const fs::path& exe, const fs::path& home) {
  pid_ = bench::spawn_serve(exe, home);
  // The engine writes its port file once it listens: at a million memories on a loaded machine,
  // its checks of the store at start take close to a minute.
  port_ = bench::wait_for_port(home, 12000);
  token_ = slurp(home / "token");
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);  // a body written apart from its header leaves at once
  client_->set_read_timeout(600, 0);
  client_->set_default_headers({{"Authorization", "Bearer " + token_}});
}

EngineProcess::~EngineProcess() {
  // The client goes first, closing its connection before the server is killed; waitpid then reaps
  // the child.
  client_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

double EngineProcess::timed(const char* method, const std::string& path, const std::string& json,
                            std::string* body, const httplib::Headers& headers) {
  auto t0 = Clock::now();
  auto r = std::string(method) == "GET" ? client_->Get(path, headers)
                                        : client_->Post(path, json, "application/json");
  double ms = since_ms(t0);
  // A failed request still returns its time; the caller's body is left unchanged and failures_
  // counts it.
  if (!r || r->status != 200) {
    ++failures_;
    std::fprintf(stderr, "  FAILED %s %s: %s\n", method, path.c_str(),
                 r ? (std::to_string(r->status) + " " + r->body.substr(0, 200)).c_str()
                   : httplib::to_string(r.error()).c_str());
  } else if (body) {
    *body = std::move(r->body);
  }
  return ms;
}

double EngineProcess::get(const std::string& path, std::string* body,
                          const httplib::Headers& headers) {
  return timed("GET", path, "", body, headers);
}

double EngineProcess::post(const std::string& path, const std::string& json, std::string* body) {
  return timed("POST", path, json, body);
}

long EngineProcess::rss_kb() const { return status_kb(pid_, "VmRSS:"); }
double EngineProcess::cpu_ms() const {
  // Each thread's time on a processor, in ns (the first field of its schedstat): exact, where
  // /proc/PID/stat counts in ticks of 10 ms.
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double run = 0;
    // A thread that ended between listing and reading adds nothing. An error on the task directory
    // gives 0 rather than throwing.
    if (in >> run) ns += run;
  }
  return ns / 1e6;
}

long EngineProcess::peak_kb() const { return status_kb(pid_, "VmHWM:"); }

void EngineProcess::reset_peak() const {
  // Writing 5 to clear_refs resets the kernel's peak resident size, so peak_kb then measures from
  // this point on.
  std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5";
}

double mcp_start_ms(const fs::path& exe, const fs::path& home) {
  const auto t0 = Clock::now();
  Mcp mcp(exe, home);
  const auto tools = mcp.call(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
  const bool listed =
      tools.is_object() && tools.contains("result") && tools["result"].contains("tools");
  // The time covers starting the MCP process up to its tools/list answer; -1 when the reply has no
  // result.tools.
  return listed ? since_ms(t0) : -1;
}

void report(const std::string& what, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    // Nearest rank below: index floor(q * n), capped at the last. With 10 runs, p50 is the 6th
    // smallest and p95 and p99 are both the largest.
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
  };
  std::printf("  %-34s p50 %8.2f ms   p95 %8.2f ms   p99 %8.2f ms   (%zu runs)\n", what.c_str(),
              at(0.5), at(0.95), at(0.99), ms.size());
  std::fflush(stdout);
}

}  // namespace vorlo::bench
