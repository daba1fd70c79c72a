/*
 * Builds the port file's path in the data folder, formats a port as decimal text and parses it
 * back; reads and writes go through read_file_text and write_file_atomically.
 */
#include "base/port_file.h"

#include "base/utf8.h"

namespace vorlo::base {

std::filesystem::path port_file(const std::filesystem::path& data_dir) {
  return data_dir / kPortFileName;
}

std::string format_port(std::uint16_t port) { return std::to_string(port); }

std::optional<std::uint16_t> parse_port(std::string_view content) {
  if (!utf8::is_valid(content)) return std::nullopt;
  std::string_view text = utf8::trim_space(content);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so a long run of digits is refused before the 32-bit value can
    // overflow; "65536" fails at its fifth digit.
    if (value > 65535) return std::nullopt;
  }
  // Zero, written as "0" or "+000", is refused because ports start at 1.
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

Result<std::uint16_t, Error<ReadFailure>> read_port_file(const std::filesystem::path& data_dir) {
  const auto file = port_file(data_dir);
  // A missing or unreadable file passes its own ReadFailure up unchanged through TRY.
  const std::string content = TRY(read_file_text(file));
  if (auto port = parse_port(content)) return *port;
  return fail(ReadFailure::Invalid, "pas de port valide dans «\u00a0" + file.string() + "\u00a0»");
}

Result<void, WriteError> write_port_file(const std::filesystem::path& data_dir,
                                         std::uint16_t port) {
  return write_file_atomically(port_file(data_dir), format_port(port));
}

}  // namespace vorlo::base
