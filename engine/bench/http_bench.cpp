// HTTP transport figures through a real vorlo-core: a request on a kept-alive connection against
// one on a fresh connection; /health, an authorised request and the shell's probe while 1,000
// idle or slow connections are open; which replies are compressed; and the memory a body over
// the limit costs.
// Every reply's status is checked and counted. Usage: http_bench [path/to/vorlo-core]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/serve_process.h"
#include "tests/support/raw_http.h"

namespace {

using vorlo::testing::connect_loopback;
using vorlo::testing::ReplyReader;
using vorlo::testing::request_text;
using vorlo::testing::send_all;
using vorlo::testing::Socket;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Half of these connections stay idle and half send headers slowly, alternating by index, so with
// all 1,000 open there are 500 of each.
constexpr int kCrowd = 1000;
// Attempts per series; the shell probe under the crowd takes a third of it, 100.
constexpr int kSamples = 300;
// A series stops after this many failed attempts, so a dead connection or engine ends it in five
// tries instead of 300.
constexpr int kGiveUpAfterFailures = 5;
constexpr int kReceiveLimitMs = 2000;
constexpr auto kTrickle = std::chrono::milliseconds(1800);  // one header line per slow client

// Returns the whole file's text, or an empty string when it cannot be opened; the engine's token
// is read this way.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Engine {
  pid_t pid = -1;
  int port = 0;
  std::string token;
  fs::path home;
  // Spawns the engine on its own data folder and waits up to 1,000 × 10 ms for its port file; port
  // stays 0 when none came, which main checks before anything else.
  Engine(const fs::path& exe, fs::path dir) : home(std::move(dir)) {
    fs::create_directories(home);
    pid = vorlo::bench::spawn_serve(exe, home);
    port = vorlo::bench::wait_for_port(home, 1000);
    token = slurp(home / "token");
  }
  // Kills the engine outright and reaps it, then removes its folder; the error_code form of
  // remove_all keeps the destructor from throwing.
  ~Engine() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  // Reads a "Vm…:" line of the engine's /proc status in kB: rfind at 0 is a prefix test, and stol
  // skips the blanks after the field and stops at " kB". Returns -1 when no line matches, as when
  // the process is gone.
  long status_kb(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
  }
  // One header line with its CRLF, ready to append to request_text's extra headers.
  std::string auth() const { return "Authorization: Bearer " + token + "\r\n"; }
};

// Holds the times of successful attempts in ms, plus counts of attempts and failures; failed
// attempts add no time.
struct Series {
  std::vector<double> ms;
  int failed = 0;
  int tried = 0;
  bool gave_up() const { return failed >= kGiveUpAfterFailures; }
  // One timed attempt; ok false counts as a failure.
  template <class F>
  void run(F&& attempt) {
    ++tried;
    auto t0 = Clock::now();
    bool ok = attempt();
    double ms_taken = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (ok)
      ms.push_back(ms_taken);
    else
      ++failed;
  }
  // Sorts in place and takes percentiles at index floor(q × n), capped at the last entry: with 300
  // times, p50 is entry 150 and p95 entry 285. An empty series prints zeros.
  void print(const char* what) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
      return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    };
    std::printf("  %-34s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms  (%zu ok", what, at(0.5),
                at(0.95), ms.empty() ? 0.0 : ms.back(), ms.size());
    if (failed) std::printf(", %d FAILED of %d", failed, tried);
    std::printf(")\n");
  }
};

// False both when no reply was read and when its status differs.
bool status_is(const std::optional<vorlo::testing::RawReply>& r, int status) {
  return r && r->status == status;
}

// A request on a fresh connection, closed after its reply.
bool fresh(int port, const std::string& request) {
  // Opened on each call, so the time includes connecting; the socket closes when s leaves scope.
  auto s = connect_loopback(port, kReceiveLimitMs);
  return s.valid() && send_all(s, request) && status_is(ReplyReader(s).next(), 200);
}

// The shell's probe: 200 ms to connect, 800 ms to send and to receive, first line only.
bool shell_probe(int port) {
  // Non-blocking so that connect can be bounded: EINPROGRESS is waited on with poll for 200 ms,
  // and the socket's SO_ERROR then tells whether it connected.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    pollfd p{s.fd(), POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (errno != EINPROGRESS || ::poll(&p, 1, 200) != 1 ||
        ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
      return false;
  }
  // Back to blocking, so that SO_SNDTIMEO and SO_RCVTIMEO, 800 ms each, bound the send and each
  // recv.
  int flags = ::fcntl(s.fd(), F_GETFL);
  ::fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK);
  timeval limit{0, 800 * 1000};
  ::setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (!send_all(s, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
    return false;
  // Reads one byte at a time up to the first newline, so only the status line is taken; a timeout
  // or a close ends the line early and the search below fails.
  std::string line;
  char c;
  while (::recv(s.fd(), &c, 1, 0) == 1 && c != '\n') line += c;
  // Any status line containing " 200" counts, e.g. "HTTP/1.1 200 OK".
  return line.find(" 200") != std::string::npos;
}

// For each target, 300 requests go first on one kept-alive connection and then 300 on a new
// connection each, so the gap between the two series is the cost of connecting.
void keep_alive_against_fresh(const Engine& e) {
  std::printf(" kept-alive against fresh connections (no other load)\n");
  for (const char* target : {"/api/memory/stats", "/api/memory/list?limit=20"}) {
    auto request = request_text("GET", target, e.auth());
    Series reused, renewed;
    // One connection and one reader serve the whole reused series; the reader keeps its state
    // across replies on that socket.
    auto s = connect_loopback(e.port, kReceiveLimitMs);
    ReplyReader replies(s);
    for (int i = 0; i < kSamples && !reused.gave_up(); ++i)
      reused.run([&] { return send_all(s, request) && status_is(replies.next(), 200); });
    for (int i = 0; i < kSamples && !renewed.gave_up(); ++i)
      renewed.run([&] { return fresh(e.port, request); });
    std::printf("  %s\n", target);
    reused.print("kept-alive connection");
    renewed.print("fresh connection each");
  }
}

// Which replies go out gzipped to a client that takes gzip (as WebKit does), and their sizes.
void compression(const Engine& e) {
  // Stores 20 notes first so the list and stats replies have content to compress; a failed store
  // is reported, but the run goes on.
  for (int i = 0; i < 20; ++i) {
    std::string body = R"({"content":"Note de test numéro )" + std::to_string(i) +
                       R"( sur la compression des réponses","type":"note","extra_tags":[],)"
                       R"("force_project":null})";
    auto stored = vorlo::testing::exchange(
        e.port, request_text("POST", "/api/memory/smart-store",
                             e.auth() + "Content-Type: application/json\r\n", body));
    if (!status_is(stored, 200)) std::printf("  smart-store FAILED\n");
  }
  std::printf(" replies to a client that takes gzip (20 memories stored)\n");
  for (const char* target : {"/api/memory/stats", "/api/projects", "/api/memory/list?limit=20"}) {
    auto reply = vorlo::testing::exchange(
        e.port, request_text("GET", target, e.auth() + "Accept-Encoding: gzip, deflate\r\n"));
    if (!status_is(reply, 200)) {
      std::printf("  %-34s FAILED (status %d)\n", target, reply ? reply->status : 0);
      continue;
    }
    // An empty header means the reply went out uncompressed; the size printed is the body as
    // received, compressed or not.
    auto encoding = reply->header("content-encoding");
    std::printf("  %-34s %6zu bytes sent, %s\n", target, reply->body.size(),
                encoding.empty() ? "not compressed" : encoding.c_str());
  }
}

void under_a_crowd(const Engine& e) {
  // Resident size before the crowd, to compare with the figure taken while it is open.
  long rss_alone = e.status_kb("VmRSS:");
  std::vector<Socket> idle, slow;
  // Stops at the first connection that fails, so the counts printed may be below 500 each; odd
  // indices go to slow and even ones to idle.
  for (int i = 0; i < kCrowd; ++i) {
    auto s = connect_loopback(e.port, kReceiveLimitMs);
    if (!s.valid()) break;
    (i % 2 ? slow : idle).push_back(std::move(s));
  }
  std::printf(" with %zu idle and %zu slow connections open (a header line every %lld ms)\n",
              idle.size(), slow.size(), static_cast<long long>(kTrickle.count()));
  // Each slow connection starts a request and never ends its headers, so the engine holds it as an
  // unfinished request.
  for (auto& s : slow) send_all(s, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  std::atomic<bool> done{false};
  // Adds a header line to every slow connection every 1,800 ms; the wait is cut into 18 slices so
  // that done is noticed within about 100 ms.
  std::thread trickle([&] {
    while (!done) {
      for (auto& s : slow) send_all(s, "X-Slow: 1\r\n");
      for (int i = 0; i < 18 && !done; ++i) std::this_thread::sleep_for(kTrickle / 18);
    }
  });
  // The four series run one after another, all while the crowd stays open and the trickle keeps
  // going.
  Series probe, health, authorised, reused;
  for (int i = 0; i < kSamples / 3 && !probe.gave_up(); ++i)
    probe.run([&] { return shell_probe(e.port); });
  auto health_request = request_text("GET", "/health");
  for (int i = 0; i < kSamples && !health.gave_up(); ++i)
    health.run([&] { return fresh(e.port, health_request); });
  auto stats = request_text("GET", "/api/memory/stats", e.auth());
  for (int i = 0; i < kSamples && !authorised.gave_up(); ++i)
    authorised.run([&] { return fresh(e.port, stats); });
  // A kept-alive connection opened after the crowd, to compare with fresh connections under the
  // same load.
  auto s = connect_loopback(e.port, kReceiveLimitMs);
  ReplyReader replies(s);
  for (int i = 0; i < kSamples && !reused.gave_up(); ++i)
    reused.run([&] { return send_all(s, stats) && status_is(replies.next(), 200); });
  // Taken before the crowd's sockets close, which happens when idle and slow leave scope at the
  // end of this function.
  long rss_crowded = e.status_kb("VmRSS:");
  // Stops the trickle thread, which is joined before the sockets it writes to are destroyed.
  done = true;
  trickle.join();
  std::printf("  %-34s %ld kB alone, %ld kB with the crowd\n", "engine RSS", rss_alone,
              rss_crowded);
  probe.print("shell probe (200/800 ms limits)");
  health.print("/health, fresh connection");
  authorised.print("/api/memory/stats, fresh");
  reused.print("/api/memory/stats, kept-alive");
}

// A route whose body is held in memory, so the limit applies (an import's body goes to a file).
constexpr std::string_view kLimitedRoute = "/api/memory/smart-store";

// Sends a chunked body of `total` bytes while the engine takes it; its status (0: none).
int send_chunked(const Engine& e, size_t total) {
  // A 30 s limit here, as the engine may take a while to answer a 256 MiB upload.
  auto s = connect_loopback(e.port, 30000);
  // The send result goes unchecked; a failed connection shows up as poll failing below and a
  // status of 0.
  send_all(s, "POST " + std::string(kLimitedRoute) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + e.auth() +
                  "Transfer-Encoding: chunked\r\n\r\n");
  // Each chunk's size line is hexadecimal, as chunked encoding requires, and equals the 1 << 20
  // bytes that follow it.
  const std::string chunk = "100000\r\n" + std::string(1 << 20, '[') + "\r\n";
  std::string out;
  size_t sent = 0;
  bool ended = false;
  // Refills the outgoing buffer with the next chunk, or with the terminating zero chunk once total
  // bytes went out; e.g. a total of 256 MiB queues 256 chunks, then the terminator.
  for (;;) {
    if (out.empty()) {
      if (ended) break;
      if (sent >= total) {
        out = "0\r\n\r\n";
        ended = true;
      } else {
        out = chunk;
        sent += 1 << 20;
      }
    }
    pollfd p{s.fd(), POLLIN | POLLOUT, 0};
    // Stops sending as soon as the engine has something to read, hangs up or errs, as when it
    // answers before the body ends, or after 30 s without readiness.
    if (::poll(&p, 1, 30000) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR))) break;
    // A non-blocking send takes what fits; the sent prefix is erased and the rest goes on the next
    // pass.
    ssize_t n = ::send(s.fd(), out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) out.erase(0, static_cast<size_t>(n));
  }
  // Reads whatever status the engine gave, whether it answered early or after the whole body.
  auto reply = ReplyReader(s).next();
  return reply ? reply->status : 0;
}

// True when both bodies were refused with 413 and the engine still serves.
bool body_over_the_limit(const Engine& e) {
  std::printf(" a body over the 64 MiB limit\n");
  // Peak resident size before and after the upload; their difference is what the body added to the
  // engine's peak.
  long before = e.status_kb("VmHWM:");
  int chunked = send_chunked(e, 256u << 20);
  long after = e.status_kb("VmHWM:");
  std::printf("  %-34s status %d   peak memory +%ld kB\n", "chunked, 256 MiB", chunked,
              after - before);
  // Declares a 1 GB body and sends none of it, so a 413 here comes from the header alone.
  auto declared = vorlo::testing::exchange(
      e.port, "POST " + std::string(kLimitedRoute) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + e.auth() +
                  "Content-Length: 1000000000\r\n\r\n");
  std::printf("  %-34s status %d\n", "Content-Length 1 GB", declared ? declared->status : 0);
  // Checks that the engine still answers a plain request after both bodies.
  const bool serves = fresh(e.port, request_text("GET", "/health"));
  std::printf("  %-34s %s\n", "engine serves afterwards", serves ? "yes" : "NO");
  return chunked == 413 && declared && declared->status == 413 && serves;
}

}  // namespace

int main(int argc, char** argv) {
  // A send on a connection the engine closed would otherwise end the benchmark with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // Done before the crowd opens its 1,000 sockets.
  vorlo::testing::raise_descriptor_limit();
  // Without an argument, the engine is looked for beside the benchmark's folder: for
  // /b/bench/http_bench, that is /b/vorlo-core.
  fs::path exe = argc > 1
                     ? fs::path(argv[1])
                     : fs::canonical("/proc/self/exe").parent_path().parent_path() / "vorlo-core";
  // The pid in the folder name keeps concurrent runs apart.
  auto home = fs::temp_directory_path() / ("vorlo-http-bench-" + std::to_string(::getpid()));
  Engine e(exe, home);
  if (e.port == 0) {
    std::fprintf(stderr, "vorlo-core did not start\n");
    return 1;
  }
  std::printf("HTTP transport (%s)\n", exe.c_str());
  keep_alive_against_fresh(e);
  compression(e);
  under_a_crowd(e);
  // Only the over-limit check decides the exit status; the other sections print figures and
  // failure counts.
  if (!body_over_the_limit(e)) {
    std::fprintf(stderr, "a body over the limit was not refused with 413\n");
    return 1;
  }
  return 0;
}
