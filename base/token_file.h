#pragma once
// The `token` file in the data folder: the bearer token the engine asks of every local request.
// The engine writes it and keeps a valid one across restarts; the shell reads it after each start.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/file_text.h"
#include "base/result.h"

namespace vorlo::base {

inline constexpr const char* kTokenFileName = "token";
inline constexpr std::size_t kMinTokenLength = 32;
inline constexpr std::size_t kMaxTokenLength = 256;

std::filesystem::path token_file(const std::filesystem::path& data_dir);

// A token usable in an HTTP header: 32 to 256 characters, printable ASCII without spaces.
bool is_valid_token(std::string_view token);

// A token file's content: valid UTF-8 whose text, with Unicode white space trimmed at both ends,
// is a valid token.
std::optional<std::string> parse_token(std::string_view content);

// The token in data_dir's token file; Invalid when the content is not a valid token.
Result<std::string, Error<ReadFailure>> read_token_file(const std::filesystem::path& data_dir);

// Replaces the token file in one step; the file is readable by its owner only.
Result<void, WriteError> write_token_file(const std::filesystem::path& data_dir,
                                          std::string_view token);

}  // namespace vorlo::base
