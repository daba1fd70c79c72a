#pragma once
// Drives tests/tools/tray_host.py from C++ tests while the calling thread's main loop keeps
// running, so that the tray under test can answer the tool's D-Bus calls; and a private session
// bus for the test program, so that its fake watcher meets no other test's.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/gtk/glib_owners.h"
#include "support/wait_until.h"

namespace vorlo::testing {

using fw::gtk::GCharPtr;
using fw::gtk::GErrorSlot;
using fw::gtk::GObjectPtr;

inline constexpr guint kSpinTickMs = 10;  // re-checks conditions that no loop event announces

// Iterates the default main context until done() holds; false when the budget ran out first.
inline bool spin_until(const std::function<bool()>& done,
                       std::chrono::milliseconds budget = kEventBound) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  const guint tick = g_timeout_add(
      kSpinTickMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = done();
  while (!ok && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    ok = done();
  }
  g_source_remove(tick);
  return ok;
}

inline std::vector<std::string> tool_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/python3", VORLO_SOURCE_DIR "/tests/tools/tray_host.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

inline Result<GObjectPtr<GSubprocess>> spawn(const std::vector<std::string>& argv,
                                             GSubprocessFlags flags) {
  std::vector<const gchar*> raw;
  raw.reserve(argv.size() + 1);
  for (const auto& arg : argv) raw.push_back(arg.c_str());
  raw.push_back(nullptr);
  GErrorSlot error;
  GSubprocess* proc = g_subprocess_newv(raw.data(), flags, error.out());
  if (!proc) return fail("cannot start " + argv[1] + ": " + error.text());
  return GObjectPtr<GSubprocess>(proc);
}

// Runs one client command of the tool; its standard output, or its standard error as the error.
inline Result<std::string> run_host_tool(const std::vector<std::string>& args) {
  auto proc = spawn(tool_argv(args), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE));
  if (!proc) return fail(proc.error());
  struct Outcome {
    bool done = false;
    std::string out, err;
  } outcome;
  g_subprocess_communicate_utf8_async(
      proc->get(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        gchar* out = nullptr;
        gchar* err = nullptr;
        GErrorSlot error;
        const bool read = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out,
                                                               &err, error.out());
        const GCharPtr out_text(out), err_text(err);
        if (read) {
          outcome->out = out ? out : "";
          outcome->err = err ? err : "";
        } else {
          outcome->err = error.text();
        }
        outcome->done = true;
      },
      &outcome);
  // The outcome lives on this frame: wait for the callback whatever the budget says.
  spin_until([&] { return outcome.done; }, std::chrono::hours(1));
  spin_until([&] { return g_subprocess_get_identifier(proc->get()) == nullptr; });
  if (!g_subprocess_get_if_exited(proc->get()) || g_subprocess_get_exit_status(proc->get()) != 0) {
    return fail("tray_host.py failed: " + outcome.err);
  }
  return outcome.out;
}

// The tool's fake StatusNotifierWatcher (or another of its lasting commands, such as "host") as a
// child process; its output lines are collected while the main loop runs.
class WatcherProcess {
 public:
  WatcherProcess() = default;
  WatcherProcess(const WatcherProcess&) = delete;
  WatcherProcess& operator=(const WatcherProcess&) = delete;
  ~WatcherProcess() { stop(); }

  // Returns once the watcher owns its name (the command is ready).
  void start(const std::vector<std::string>& command = {"watcher"}) {
    lines_.clear();
    seen_ = 0;
    auto proc = spawn(tool_argv(command), G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    ASSERT_TRUE(proc) << proc.error();
    proc_ = std::move(*proc);
    stdout_.reset(g_data_input_stream_new(g_subprocess_get_stdout_pipe(proc_.get())));
    reading_ = true;
    read_next_line();
    ASSERT_TRUE(saw("ready")) << command[0] << " did not start";
  }

  // Ends the watcher and waits until it is gone, its output read to the end.
  void stop() {
    if (!proc_) return;
    g_subprocess_send_signal(proc_.get(), SIGTERM);
    spin_until([&] { return !reading_ && g_subprocess_get_identifier(proc_.get()) == nullptr; },
               std::chrono::hours(1));
    stdout_.reset();
    proc_.reset();
  }

  void send_signal(int signal_number) { g_subprocess_send_signal(proc_.get(), signal_number); }

  // Waits for the watcher to print this line.
  bool saw(const std::string& line) {
    return spin_until(
        [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }

  // Waits for the next "registered ITEM" line and returns ITEM ("" when none came).
  std::string next_registration() {
    const std::string prefix = "registered ";
    std::string item;
    spin_until([&] {
      for (; seen_ < lines_.size(); ++seen_) {
        if (lines_[seen_].starts_with(prefix)) {
          item = lines_[seen_++].substr(prefix.size());
          return true;
        }
      }
      return false;
    });
    return item;
  }

 private:
  void read_next_line() {
    g_data_input_stream_read_line_async(
        stdout_.get(), G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<WatcherProcess*>(data);
          gsize length = 0;
          const GCharPtr line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source),
                                                                   result, &length, nullptr));
          if (!line) {
            self->reading_ = false;  // end of output, or the pipe failed
            return;
          }
          self->lines_.emplace_back(line.get(), length);
          self->read_next_line();
        },
        this);
  }

  GObjectPtr<GSubprocess> proc_;
  GObjectPtr<GDataInputStream> stdout_;
  std::vector<std::string> lines_;
  std::size_t seen_ = 0;
  bool reading_ = false;
};

// A dbus-daemon of this test program's own, standing in as its session bus from up() on.
class PrivateSessionBus {
 public:
  void up() {
    bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(bus_.get());
  }
  void down() {
    g_test_dbus_stop(bus_.get());
    bus_.reset();
  }

 private:
  GObjectPtr<GTestDBus> bus_;
};

}  // namespace vorlo::testing
