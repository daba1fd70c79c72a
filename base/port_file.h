#pragma once
// The `port` file in the data folder: the engine writes the port it listens on, the shell and the
// engine's doctor read it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "base/file_text.h"
#include "base/result.h"

namespace vorlo::base {

inline constexpr const char* kPortFileName = "port";

std::filesystem::path port_file(const std::filesystem::path& data_dir);

// The file's content for a port: its decimal digits.
std::string format_port(std::uint16_t port);

// A port file's content: valid UTF-8; after Unicode white space is trimmed at both ends, one or
// more ASCII digits with an optional leading "+", from 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view content);

// The port in data_dir's port file; Invalid when the content is not a port.
Result<std::uint16_t, Error<ReadFailure>> read_port_file(const std::filesystem::path& data_dir);

// Replaces the port file in one step, so that no reader sees a part of the number.
Result<void, WriteError> write_port_file(const std::filesystem::path& data_dir, std::uint16_t port);

}  // namespace vorlo::base
