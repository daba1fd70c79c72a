// Opens the dashboard's index.html in a real window with an extra init script, for benchmarks that
// measure the page in the shell's own engine:
//   dashboard_frame_probe <init-script-file> [width height]
// The script runs at document start of every load, before the page's own scripts. The page reaches
// two commands through the bridge:
//   "cpu"    -> { shell, web, x, hz }: processor time so far (clock ticks) of this process, of the
//               web processes it started and of the X server that xvfb-run started for it;
//   "report" -> prints "REPORT <json of its arguments>" and ends the program with status 0.
// Without DISPLAY it runs itself under xvfb-run. Ends with status 3 after kBudgetSeconds.
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "framework/app_builder.h"
#include "tests/support/virtual_display.h"

namespace {

using namespace vorlo;
namespace fs = std::filesystem;

constexpr unsigned kBudgetSeconds = 300;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;

struct ProcessTimes {
  pid_t parent = 0;
  long ticks = 0;  // user + system
  std::string name;
};

std::map<pid_t, ProcessTimes> process_table() {
  std::map<pid_t, ProcessTimes> table;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (f.size() < 13) continue;  // state ppid ... utime(12) stime(13), counted from state
    auto open = text.find('(');
    std::string name = open == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    table[std::atoi(id.c_str())] = {std::atoi(f[1].c_str()),
                                    std::atol(f[11].c_str()) + std::atol(f[12].c_str()), name};
  }
  return table;
}

nlohmann::json cpu_times() {
  auto table = process_table();
  const pid_t self = getpid();
  long web = 0;
  for (const auto& [pid, times] : table) {
    for (pid_t p = times.parent; p > 1; p = table.contains(p) ? table[p].parent : 0) {
      if (p == self) {
        web += times.ticks;
        break;
      }
    }
  }
  // The X server that xvfb-run started for this probe: a child of one of its ancestors.
  std::vector<pid_t> ancestors;
  for (pid_t p = table[self].parent; p > 1; p = table.contains(p) ? table[p].parent : 0)
    ancestors.push_back(p);
  long x = 0;
  for (const auto& [pid, times] : table) {
    if ((times.name == "Xvfb" || times.name == "Xorg") &&
        std::ranges::find(ancestors, times.parent) != ancestors.end())
      x += times.ticks;
  }
  return {{"shell", table[self].ticks}, {"web", web}, {"x", x}, {"hz", sysconf(_SC_CLK_TCK)}};
}

bool handle_command(fw::Invoke& call) {
  if (call.command() == "cpu") {
    call.resolve(cpu_times());
  } else if (call.command() == "report") {
    std::printf("REPORT %s\n", call.args().dump().c_str());
    std::fflush(stdout);
    call.resolve(nullptr);
    std::_Exit(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: dashboard_frame_probe <init-script-file> [width height]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) testing::rerun_in_virtual_display(argc, argv);
  std::ifstream file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::string script((std::istreambuf_iterator<char>(file)), {});
  const int width = argc == 4 ? std::atoi(argv[2]) : kDefaultWidth;
  const int height = argc == 4 ? std::atoi(argv[3]) : kDefaultHeight;

  auto built = ctx::create_app_context();
  if (!built) {
    std::fprintf(stderr, "context: %s\n", built.error().c_str());
    return 2;
  }
  fw::AppBuilder builder;
  builder.invoke_handler(handle_command).setup([&](const fw::AppHandle& app) -> Result<> {
    g_timeout_add_seconds(
        kBudgetSeconds,
        [](gpointer) -> gboolean {
          std::fprintf(stderr, "the page did not report in time\n");
          std::_Exit(3);
        },
        nullptr);
    return app.backend().build_window({.label = "main",
                                       .page = "index.html",
                                       .title = "Vorlo",
                                       .inner_size = {width, height},
                                       .init_script = script});
  });
  auto app = builder.build(*built);
  if (!app) {
    std::fprintf(stderr, "build: %s\n", app.error().c_str());
    return 2;
  }
  (*app)->run([](const fw::AppHandle&, fw::RunEvent&) {});
}
