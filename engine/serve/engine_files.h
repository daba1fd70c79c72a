#pragma once
// The `token` and `port` files the shell reads in the data folder (their rules: base/token_file.h,
// base/port_file.h). The errors are the texts the engine logs.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorlo::serve {

inline constexpr size_t kTokenBytes = 32;  // 256 bits, written as 64 hex digits

// Keeps a valid existing token (the page keeps the first one it got); otherwise writes a new
// random one, mode 0600, in one step.
Result<std::string> ensure_token(const std::filesystem::path& data_dir);
// Writes the port in one step, so no reader sees a part of it.
Result<void> write_port(const std::filesystem::path& data_dir, int port);
// Removes `port` when it still names this port (a later engine's stays).
void remove_own_port(const std::filesystem::path& data_dir, int port);

}  // namespace vorlo::serve
