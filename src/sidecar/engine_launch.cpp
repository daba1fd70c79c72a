/*
 * Runs the engine as a child and waits in stages sharing one budget: for its port file, for a
 * successful health probe on that port, then for a readable token. A failure after the spawn stops
 * the child through stop_engine, except an early exit, which is reported with the last lines of
 * its error output. On success the error pipe goes to a log thread and the child moves into the
 * returned Engine. stop_engine escalates from a tree kill with polling to a direct kill and a
 * blocking wait.
 */
#include "sidecar/engine_launch.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "base/port_file.h"
#include "base/token_file.h"
#include "base/utf8.h"
#include "sidecar/line_reader.h"
#include "sidecar/log_pump.h"

namespace vorlo::sidecar {
namespace {

using Clock = std::chrono::steady_clock;

// Hands the error-output pipe to a detached "vorlo-engine-log" thread; a thread that cannot be
// created only loses the log.
void start_log_pump(platform::ChildProcess& child, const std::filesystem::path& data_dir) {
  // Taking the descriptor gives it to the thread; -1 means there was no pipe or it was already
  // taken.
  const int fd = child.take_stderr_fd();
  if (fd < 0) return;
  // std::thread throws system_error when it cannot start a thread; the lambda then never owns fd,
  // so it is closed here.
  try {
    std::thread([fd, log = engine_log_path(data_dir)] {
      // Thread names hold 15 bytes; the kernel keeps "vorlo-engine-lo".
      ::prctl(PR_SET_NAME, "vorlo-engine-log", 0, 0, 0);
      engine_log_pump_thread(fd, log);
    }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace

std::filesystem::path engine_log_path(const std::filesystem::path& data_dir) {
  return data_dir / "logs" / "engine.log";
}

std::string last_lines_report(std::string_view output) {
  if (!utf8::is_valid(output)) return {};
  std::vector<std::string_view> lines;
  // Example: "a\nb\r\nc\n" splits into a, b, c, with no empty line after the final newline, and
  // gives "c / b / a".
  while (!output.empty()) {
    const auto lf = output.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(output);
      break;
    }
    std::string_view line = output.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    output.remove_prefix(lf + 1);
  }
  std::string report;
  for (size_t taken = 0; taken < 3 && taken < lines.size(); ++taken) {
    if (taken > 0) report += " / ";
    report += lines[lines.size() - 1 - taken];
  }
  return report;
}

long whole_seconds(std::chrono::nanoseconds duration) {
  // Example: 2.5 s gives 3 and 1.499 s gives 1; the float keeps about seven significant digits.
  const float secs = std::chrono::duration<float>(duration).count();
  return std::lround(secs);
}

Result<Engine> start_engine(const std::filesystem::path& exe, const std::filesystem::path& data_dir,
                            const EngineTimings& timings) {
  std::error_code ignored;
  // A port file left by an earlier run would otherwise be read as this engine's port; a missing
  // file is not an error.
  std::filesystem::remove(base::port_file(data_dir), ignored);

  platform::SpawnConfig config;
  config.program = exe.string();
  config.args = {"serve", "--port", "0", "--parent-pid", std::to_string(::getpid())};
  config.env_set = {"VORLO_HOME=" + data_dir.string()};
  auto spawned = platform::ChildProcess::spawn(config);
  if (!spawned)
    return fail("le moteur " + exe.string() + " n'a pas pu démarrer : " + spawned.error());
  platform::ChildProcess& child = *spawned;
  const auto deadline = Clock::now() + timings.ready_budget;

  // Port wait: the file, then whether the engine still runs, then the budget.
  std::uint16_t port = 0;
  for (;;) {
    // The port file is checked before the exit status, so an engine that announced its port and
    // then ended still goes on to the health wait.
    if (auto announced = base::read_port_file(data_dir)) {
      port = *announced;
      break;
    }
    const auto state = child.try_wait();
    // A failed status read is treated like an exit; whatever remains in the error pipe is read to
    // its end for the report.
    if (!state || state->has_value()) {
      const int fd = child.take_stderr_fd();
      const std::string output = fd >= 0 ? read_to_end(fd) : std::string();
      if (fd >= 0) ::close(fd);
      return fail("le moteur s'est arrêté au démarrage : " + last_lines_report(output));
    }
    if (Clock::now() >= deadline) {
      (void)stop_engine(child, timings);
      return fail("le moteur " + exe.string() + " n'a pas annoncé son port en " +
                  std::to_string(whole_seconds(timings.ready_budget)) + " s");
    }
    std::this_thread::sleep_for(timings.poll);
  }

  // Health wait, within what is left of the budget; probed at least once.
  const auto now = Clock::now();
  // Example: with a 20 s budget and the port seen after 3 s, about 17 s remain; past the deadline
  // `left` is zero, yet the loop still probes once.
  const auto left = deadline > now ? deadline - now : Clock::duration::zero();
  const auto health_deadline = now + left;
  while (!check_engine_health(port, timings.probe)) {
    if (Clock::now() >= health_deadline) {
      (void)stop_engine(child, timings);
      return fail("le moteur Vorlo n'a pas répondu sur le port " + std::to_string(port) + " en " +
                  std::to_string(whole_seconds(left)) + " s");
    }
    std::this_thread::sleep_for(timings.poll);
  }

  // A token the engine itself would not accept counts as none.
  auto token = base::read_token_file(data_dir);
  if (!token) {
    (void)stop_engine(child, timings);
    return fail("le moteur n'a pas écrit son jeton local");
  }

  start_log_pump(child, data_dir);
  return Engine{std::move(child), std::move(*token), port};
}

Result<> stop_engine(platform::ChildProcess& child, const EngineTimings& timings) {
  child.kill_tree();

  const auto deadline = Clock::now() + timings.stop_grace;
  while (Clock::now() < deadline) {
    const auto state = child.try_wait();
    if (!state) return fail("état du moteur illisible : " + state.error());
    if (state->has_value()) return {};
    std::this_thread::sleep_for(timings.poll);
  }

  // After the grace period the child itself gets SIGKILL; EPERM while its status still reads is
  // taken as already stopped.
  if (auto terminated = child.terminate(); !terminated) {
    // Refused, yet its state is readable: it has ended already.
    if (terminated.error().kind == platform::TerminateFailure::AccessDenied && child.try_wait())
      return {};
    return fail("le moteur n'a pas pu être arrêté : " + terminated.error().text);
  }
  if (auto ended = child.wait(); !ended)
    return fail("le moteur ne s'est pas arrêté : " + ended.error());
  return {};
}

Result<> stop_engine(Engine& engine, const EngineTimings& timings) {
  return stop_engine(engine.child, timings);
}

}  // namespace vorlo::sidecar
