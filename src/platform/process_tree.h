#pragma once
// Forced stop of a process tree: the process group and every descendant found through the
// parent links in /proc.
#include <sys/types.h>

#include <vector>

namespace vorlo::platform {

// The processes whose parent chain leads to `root`, read from /proc/*/stat (root excluded).
std::vector<pid_t> descendants_of(pid_t root);

// SIGKILL to the group `root` leads and to every descendant of `root`, repeated until a scan
// finds no new descendant (a process forking while it is stopped).
void kill_process_tree(pid_t root);

}  // namespace vorlo::platform
