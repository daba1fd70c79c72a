#pragma once
// Copies the engine's standard error, line by line, into the engine log.
#include <cstdint>
#include <filesystem>

namespace vorlo::sidecar {

// The log is emptied before the next line once this many bytes have been written to it.
inline constexpr std::uint64_t LOG_SIZE_LIMIT = 2 * 1024 * 1024;

// The body of the "vorlo-engine-log" thread. Owns `pipe_fd` and closes it; ends at the end of
// the stream, at a read error or at the first line that is not valid UTF-8. Reports nothing.
void engine_log_pump_thread(int pipe_fd, const std::filesystem::path& log_file);

}  // namespace vorlo::sidecar
