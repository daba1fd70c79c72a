#pragma once
// Command lines that run a program as the test script runs the window tests: on a session bus of
// its own, and in a virtual display of its own when none is set.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlo::testing {

inline constexpr const char* kVirtualScreen = "-screen 0 1920x1080x24";

// `command` on a private session bus, so that its tray meets no other test's watcher.
inline std::vector<std::string> on_private_session_bus(std::vector<std::string> command) {
  command.insert(command.begin(), {"dbus-run-session", "--"});
  return command;
}

// `command` on a private session bus in a virtual display of its own.
inline std::vector<std::string> in_virtual_display(std::vector<std::string> command) {
  command = on_private_session_bus(std::move(command));
  command.insert(command.begin(), {"xvfb-run", "-a", "-s", kVirtualScreen});
  return command;
}

// Replaces this process by the same program with the same arguments in a virtual display, with
// the web engine's settings of the window tests (unless already set). Call it while the process
// has one thread; it ends the process with status 1 when the display cannot be started.
[[noreturn]] inline void rerun_in_virtual_display(int argc, char** argv) {
  std::vector<std::string> self = {std::filesystem::canonical("/proc/self/exe")};
  for (int i = 1; i < argc; ++i) self.emplace_back(argv[i]);
  auto args = in_virtual_display(std::move(self));
  std::vector<char*> cargv;
  cargv.reserve(args.size() + 1);
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);  // NOLINT(concurrency-mt-unsafe): see above
  setenv("NO_AT_BRIDGE", "1", 0);                    // NOLINT(concurrency-mt-unsafe): see above
  execvp(cargv[0], cargv.data());
  std::perror(cargv[0]);
  std::exit(1);  // NOLINT(concurrency-mt-unsafe): see above
}

}  // namespace vorlo::testing
