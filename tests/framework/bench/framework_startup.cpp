// Benchmark: time from exec to the first script of the dashboard's index.html in a real window,
// and the resident memory of the shell process and of the web processes it started.
//   framework_startup [runs]   (needs a display; without DISPLAY it runs itself under xvfb-run)
// Each run is a fresh process with fresh web data folders. The page gets one extra first inline
// script (admitted by its hash) that calls the bridge; nothing else of the export changes.
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "framework/app_builder.h"
#include "framework/fatal.h"
#include "framework/gtk/glib_owners.h"
#include "tests/support/forwarding_context.h"
#include "tests/support/virtual_display.h"

// environ is read by run_once, which copies every inherited variable into the child's environment
// before adding its own data and cache folders.
extern char** environ;

namespace {

using namespace vorlo;
namespace fs = std::filesystem;

constexpr int kDefaultRuns = 5;
constexpr unsigned kSettleMs = 1500;  // after the first script, before memory is read
// The script calls the bridge with the command "first_script", which run_child's handler times.
// The text between its 8-character opening tag and 9-character closing tag is what gets hashed.
constexpr char kFirstScript[] = "<script>window.__VORLO_BRIDGE__.invoke(\"first_script\")</script>";

// The clock is monotonic and system-wide, so the parent's reading, passed to the child as text,
// can be subtracted from the child's own reading.
double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Gives the policy's hash form: the SHA-256 digest of the text, base64-encoded and prefixed
// "sha256-", which is the form the page's hash list uses.
std::string sha256_base64(const std::string& text) {
  const fw::gtk::Owned<GChecksum, g_checksum_free> sum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  // A SHA-256 digest is 32 bytes. size goes in as the buffer size and comes back as the digest
  // length.
  guint8 digest[32];
  gsize size = sizeof digest;
  g_checksum_get_digest(sum.get(), digest, &size);
  const fw::gtk::GCharPtr b64(g_base64_encode(digest, size));
  return std::string("sha256-") + b64.get();
}

// Passes every asset and hash list through from the built context, except for /index.html. That
// page gets the extra script inserted, and its hash is added so the page's policy admits the
// script.
class FirstScriptContext final : public testing::ForwardingContext {
 public:
  explicit FirstScriptContext(std::shared_ptr<const ctx::AppContext> built)
      : ForwardingContext(std::move(built)) {
    const std::string tag = kFirstScript;
    // substr(8, size - 17) removes the 8-character "<script>" and the 9-character "</script>", so
    // only the script body is hashed.
    inline_hash_ = sha256_base64(tag.substr(8, tag.size() - 8 - 9));
  }
  std::optional<std::string> asset(std::string_view path) const override {
    auto bytes = ForwardingContext::asset(path);
    if (bytes && path == "/index.html") {
      auto head = bytes->find("<head>");
      // The script goes right after the 6-character "<head>", ahead of the page's own scripts. If
      // there is no head tag, it goes at byte 0.
      bytes->insert(head == std::string::npos ? 0 : head + 6, kFirstScript);
    }
    return bytes;
  }
  std::vector<std::string> script_hashes(std::string_view page) const override {
    auto hashes = ForwardingContext::script_hashes(page);
    if (page == "/index.html") hashes.push_back(inline_hash_);
    return hashes;
  }

 private:
  std::string inline_hash_;
};

// Returns the number after "VmRSS:" in /proc/<pid>/status; atol skips the spaces and stops at "
// kB". Returns 0 when the process is gone or the line is absent.
long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Resident memory of every descendant of pid, by program name.
std::map<std::string, long> descendants_rss(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> name;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename();
    // Only the numeric entries of /proc are processes.
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The last ')' is the one that closes the program name, because the name itself may contain
    // parentheses.
    auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    pid_t pid = std::atoi(id.c_str());
    name[pid] = text.substr(open + 1, close - open - 1);
    // The state is a single character, so the parent pid starts 4 characters after ')'. For
    // example, in ") S 812", close + 4 points at "812".
    parent[pid] = std::atoi(text.c_str() + close + 4);  // after ") S "
  }
  std::map<std::string, long> out;
  for (const auto& [pid, _] : parent) {
    // The walk starts at the parent and climbs until it reaches pid 1 or an unknown pid, which
    // sets p to 0. For example, 300 → 200 → 100 == root counts 300. The root itself is never
    // counted. Processes that share a name are summed.
    for (pid_t p = parent[pid]; p > 1; p = parent.contains(p) ? parent[p] : 0) {
      if (p == root) {
        out[name[pid]] += rss_kib(pid);
        break;
      }
    }
  }
  return out;
}

// The child's whole life: it opens the window, and the settle timer prints the measurements and
// exits. It never returns to main.
[[noreturn]] void run_child(double exec_at) {
  auto built = ctx::create_app_context();
  if (!built) fw::fatal("context: " + built.error());
  fw::AppBuilder builder;
  builder
      .invoke_handler([exec_at](fw::Invoke& call) {
        if (call.command() != "first_script") return false;
        // This is the first line run_once parses. It measures from the parent's reading just
        // before the spawn to the bridge call.
        std::printf("first_script_ms %.1f\n", now_ms() - exec_at);
        std::fflush(stdout);
        call.resolve(nullptr);
        // The timer runs on the main loop after kSettleMs. _Exit ends the process without running
        // atexit handlers or static destructors.
        g_timeout_add(
            kSettleMs,
            [](gpointer) -> gboolean {
              long web = 0;
              std::string parts;
              // Descendants are grouped by program name. parts shows each group in whole MiB,
              // while web sums the exact KiB.
              for (const auto& [program, kib] : descendants_rss(getpid())) {
                web += kib;
                parts += " " + program + "=" + std::to_string(kib / 1024) + "MiB";
              }
              std::printf("rss_kib shell %ld web %ld%s\n", rss_kib(getpid()), web, parts.c_str());
              std::fflush(stdout);
              std::_Exit(0);
            },
            nullptr);
        // Returning true claims the command; any other command returned false above.
        return true;
      })
      .setup([](const fw::AppHandle& app) -> Result<> {
        return app.backend().build_window(
            {.label = "main", .page = "index.html", .title = "Vorlo", .inner_size = {1280, 840}});
      });
  auto app = builder.build(std::make_shared<FirstScriptContext>(*built));
  if (!app) fw::fatal("build: " + app.error());
  (*app)->run([](const fw::AppHandle&, fw::RunEvent&) {});
}

// first_script_ms stays -1 if the child printed no first line, and main reports that run as
// failed.
struct Run {
  double first_script_ms = -1;
  long shell_kib = 0, web_kib = 0;
  std::string detail;
};

Run run_once(const std::string& self) {
  // mkdtemp fills in the X's, so each run gets fresh data and cache folders. They are removed
  // after the child ends.
  char dir[] = "/tmp/vorlo-bench-XXXXXX";
  if (!mkdtemp(dir)) return {};
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string("XDG_DATA_HOME=") + dir + "/data");
  env_text.push_back(std::string("XDG_CACHE_HOME=") + dir + "/cache");
  std::vector<char*> env;
  env.reserve(env_text.size() + 1);
  // The pointers point into env_text's strings, so env_text must stay alive until posix_spawn
  // returns.
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  char exec_at[32];
  // The time is taken just before the spawn, so process start-up is included. atof in main reads
  // the "%.3f" text back.
  std::snprintf(exec_at, sizeof exec_at, "%.3f", now_ms());
  char child_flag[] = "--child";
  char* argv[] = {const_cast<char*>(self.c_str()), child_flag, exec_at, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the child's copies are
  // closed.
  close(out[1]);
  std::string output;
  char buffer[1024];
  // If the spawn failed, nothing is read and the Run keeps -1.
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  fs::remove_all(dir);

  Run run;
  std::sscanf(output.c_str(), "first_script_ms %lf", &run.first_script_ms);
  auto rss = output.find("rss_kib");
  if (rss != std::string::npos) {
    // For "rss_kib shell 90000 web 200000 a=100MiB b=95MiB", detail becomes "a=100MiB b=95MiB":
    // the text after the space that follows the web number, up to the end of the line.
    std::sscanf(output.c_str() + rss, "rss_kib shell %ld web %ld", &run.shell_kib, &run.web_kib);
    auto web = output.find("web ", rss);
    auto space = output.find(' ', web + 4);
    run.detail = output.substr(space + 1, output.find('\n', rss) - space - 1);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // The same binary is both benchmark and app. run_child never returns, so the child never reaches
  // the loop below.
  if (argc == 3 && std::string(argv[1]) == "--child") run_child(std::atof(argv[2]));
  const std::string self = fs::canonical("/proc/self/exe");
  if (!std::getenv("DISPLAY")) testing::rerun_in_virtual_display(argc, argv);
  // A non-numeric or zero argument gives 0 from atoi, and max raises it to 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    Run run = run_once(self);
    if (run.first_script_ms < 0) {
      std::printf("run %d: no first script\n", i + 1);
      continue;
    }
    times.push_back(run.first_script_ms);
    std::printf(
        "run %d: exec -> first script of index.html %.0f ms; resident: shell %ld MiB, "
        "web processes %ld MiB (%s)\n",
        i + 1, run.first_script_ms, run.shell_kib / 1024, run.web_kib / 1024, run.detail.c_str());
  }
  if (times.empty()) return 1;
  std::sort(times.begin(), times.end());
  // With an even count, the upper middle is taken as the median. For example, sorted {10, 20, 30,
  // 40} gives 30.
  std::printf("exec -> first script: median %.0f ms, best %.0f ms, worst %.0f ms over %zu runs\n",
              times[times.size() / 2], times.front(), times.back(), times.size());
  return 0;
}
