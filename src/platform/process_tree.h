#pragma once
// Forced stop of a process tree: the process group and every descendant found through the
// parent links in /proc.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace vorlo::platform {

// The parent pid in a /proc/PID/stat file, or nothing when it cannot be read or parsed (the
// process ended meanwhile).
std::optional<pid_t> parent_in_stat_file(const std::filesystem::path& stat_file);

// The processes whose parent chain leads to `root`, read from /proc/*/stat (root excluded).
std::vector<pid_t> descendants_of(pid_t root);

// SIGKILL to the group `root` leads and to every descendant of `root`, repeated until a scan
// finds no new descendant (a process forking while it is stopped).
void kill_process_tree(pid_t root);

}  // namespace vorlo::platform
