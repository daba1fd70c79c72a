/*
 * Turns a stop signal or the parent's end into one call of on_stop from a watch thread. The
 * constructor blocks the signals and opens a signalfd, a wake eventfd and, when a parent is given,
 * its pidfd. start launches run, which polls them. The destructor wakes run through the eventfd,
 * joins it, then closes the descriptors.
 */
#include "serve/stop_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "base/os_error.h"
#include "core/log.h"

namespace vorlo::serve {
namespace {

constexpr int kParentPollMs = 500;  // without a pidfd

// The signals whose default is to end the process, but for the faults a thread raises on itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) and SIGPIPE, which the engine
// ignores. SIGHUP is what closing a terminal sends.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT})
    sigaddset(&set, sig);
  return set;
}

}  // namespace

bool process_alive(pid_t pid) {
  // Signal 0 only probes; a failure other than ESRCH, such as EPERM, still means the process
  // exists.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;  // no /proc: kill() said it exists
  std::string line;
  std::getline(stat, line);
  // The state follows the last ')', since the command name in parentheses may hold ')' or spaces;
  // 'Z' marks a zombie. A line too short for it counts as alive.
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

StopWatch::StopWatch(std::optional<pid_t> parent) : parent_(parent) {
  const sigset_t set = stop_signals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (parent_) {
    parent_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, *parent_, 0));
    // ESRCH means the parent was already gone. Any other failure leaves parent_fd_ at -1, and run
    // then checks every 500 ms.
    parent_gone_ = parent_fd_ < 0 && errno == ESRCH;
  }
}

StopWatch::~StopWatch() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  for (int fd : {signal_fd_, parent_fd_, wake_fd_})
    if (fd >= 0) ::close(fd);
}

void StopWatch::start(std::function<void()> on_stop) {
  thread_ = std::thread([this, on_stop = std::move(on_stop)] { run(on_stop); });
}

void StopWatch::run(const std::function<void()>& on_stop) {
  const bool poll_parent = parent_ && parent_fd_ < 0;
  auto parent_ended = [&] {
    core::log_line("processus parent " + std::to_string(*parent_) + " terminé : arrêt");
    on_stop();
  };
  if (parent_gone_) return parent_ended();
  // poll ignores an entry whose fd is -1, so without a pidfd only the first two are watched.
  pollfd fds[] = {{wake_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}, {parent_fd_, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 3, poll_parent ? kParentPollMs : -1);
    if (n < 0 && errno != EINTR) {
      core::log_line(std::string("surveillance de l'arrêt impossible : ") +
                     base::os_error_text(errno));
      return;
    }
    // The wake fd comes first: the destructor's write ends the watch without calling on_stop.
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      signalfd_siginfo info{};
      (void)::read(signal_fd_, &info, sizeof info);
      core::log_line(std::string("signal SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)) +
                     " reçu : arrêt");
      return on_stop();
    }
    if (fds[2].revents != 0 || (poll_parent && !process_alive(*parent_))) return parent_ended();
  }
}

}  // namespace vorlo::serve
