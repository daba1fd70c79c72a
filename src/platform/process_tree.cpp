#include "platform/process_tree.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace vorlo::platform {

std::optional<pid_t> parent_in_stat_file(const std::filesystem::path& stat_file) {
  // Plain reads: a process that ends between open and read makes read fail (ESRCH), which a
  // stream buffer would turn into an exception.
  const int fd = ::open(stat_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string stat;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    stat.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so skip to the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  return static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
}

namespace {

// The parent of every process in /proc; processes that end during the scan are skipped.
std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const auto parent = parent_in_stat_file(entry.path() / "stat");
    if (parent) children.emplace(*parent, static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

}  // namespace

std::vector<pid_t> descendants_of(pid_t root) {
  const auto children = children_by_parent();
  std::vector<pid_t> found;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (std::find(found.begin(), found.end(), it->second) != found.end()) continue;
      found.push_back(it->second);
      pending.push_back(it->second);
    }
  }
  return found;
}

void kill_process_tree(pid_t root) {
  if (root <= 0) return;
  // Freeze the tree first: a stopped process neither forks nor ends, so its parent link stays
  // readable until every member has been found.
  std::set<pid_t> tree;
  ::kill(-root, SIGSTOP);
  ::kill(root, SIGSTOP);
  for (int round = 0; round < 16; ++round) {
    bool grew = false;
    for (pid_t pid : descendants_of(root)) {
      if (tree.insert(pid).second) {
        ::kill(pid, SIGSTOP);
        grew = true;
      }
    }
    if (!grew) break;
  }
  ::kill(-root, SIGKILL);
  ::kill(root, SIGKILL);
  for (pid_t pid : tree) ::kill(pid, SIGKILL);
}

}  // namespace vorlo::platform
