/*
 * Locates, checks, reads and writes the token file: reading trims Unicode white space and checks
 * length and characters, and writing goes through write_file_atomically with owner-only bits.
 */
#include "base/token_file.h"

#include "base/utf8.h"

namespace vorlo::base {

std::filesystem::path token_file(const std::filesystem::path& data_dir) {
  return data_dir / kTokenFileName;
}

bool is_valid_token(std::string_view token) {
  // Length is counted in bytes; since every accepted byte is ASCII, it equals the character count.
  if (token.size() < kMinTokenLength || token.size() > kMaxTokenLength) return false;
  for (char c : token)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

std::optional<std::string> parse_token(std::string_view content) {
  if (!utf8::is_valid(content)) return std::nullopt;
  const std::string_view token = utf8::trim_space(content);
  // Trimming comes before the check, so a trailing newline does not make the file invalid, while a
  // space inside the token does.
  if (!is_valid_token(token)) return std::nullopt;
  return std::string(token);
}

Result<std::string, Error<ReadFailure>> read_token_file(const std::filesystem::path& data_dir) {
  const auto file = token_file(data_dir);
  const std::string content = TRY(read_file_text(file));
  if (auto token = parse_token(content)) return std::move(*token);
  return fail(ReadFailure::Invalid, "jeton invalide dans «\u00a0" + file.string() + "\u00a0»");
}

Result<void, WriteError> write_token_file(const std::filesystem::path& data_dir,
                                          std::string_view token) {
  return write_file_atomically(token_file(data_dir), token, FileMode::private_to_owner());
}

}  // namespace vorlo::base
