/*
 * Reads JSON without exceptions. Too deep nesting is refused first by a byte scan that counts open
 * brackets and braces outside strings.
 */
#include "core/json_read.h"

namespace vorlo::core {

bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash skips the next byte, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Example: "[[1]]" reaches depth 2, so a limit of 1 returns true at the second bracket.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

Result<nlohmann::json, JsonFault> read_json(std::string_view text) {
  if (nests_deeper_than(text, kMaxJsonDepth)) return std::unexpected(JsonFault::TooDeep);
  // The parse runs with no callback and exceptions off, so bad text comes back as a discarded
  // value.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected(JsonFault::NotJson);
  return value;
}

nlohmann::json read_json_or_discarded(std::string_view text) {
  auto value = read_json(text);
  return value ? std::move(*value) : nlohmann::json(nlohmann::json::value_t::discarded);
}

std::string body_too_deep_text() {
  return "Le corps de la requête imbrique plus de " + std::to_string(kMaxJsonDepth) +
         " niveaux de listes ou d'objets.";
}

}  // namespace vorlo::core
