#pragma once
// The `token` and `port` files the shell reads in the data folder.
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace vorlo::serve {

inline constexpr const char* kTokenFile = "token";
inline constexpr const char* kPortFile = "port";
inline constexpr size_t kTokenBytes = 32;  // 256 bits, written as 64 hex digits

// A token usable in an HTTP header: 32 to 256 characters, printable ASCII without spaces.
bool is_valid_token(const std::string& token);
// The trimmed content of the token file when it is a valid token.
std::optional<std::string> read_token(const std::filesystem::path& data_dir);
// Keeps a valid existing token (the page keeps the first one it got); otherwise writes a new
// random one, mode 0600, through a temporary file and a rename.
fw::Result<std::string> ensure_token(const std::filesystem::path& data_dir);
// Writes the port through a temporary file and a rename, so no reader sees a part of it.
fw::Result<void> write_port(const std::filesystem::path& data_dir, int port);
// The port in the port file: digits (an optional "+"), 1 to 65535, white space around.
std::optional<int> read_port(const std::filesystem::path& data_dir);

// Writes content to file atomically (temporary file in the same folder, fsync, rename).
fw::Result<void> write_file_atomic(const std::filesystem::path& file, const std::string& content,
                                   unsigned mode);

}  // namespace vorlo::serve
