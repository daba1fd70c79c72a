#pragma once
// Reading JSON the engine is given (request bodies, MCP messages, stored documents, the cloud's
// replies): arrays and objects nest at most kMaxJsonDepth levels, checked by a scan before any
// value is built, so a deep input costs neither time nor memory.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorlo::core {

inline constexpr std::size_t kMaxJsonDepth = 64;

enum class JsonFault { NotJson, TooDeep };

// True when arrays and objects nest deeper than limit anywhere in text (strings skipped).
bool nests_deeper_than(std::string_view text, std::size_t limit);

// The refusal of a request body that nests deeper than kMaxJsonDepth.
std::string body_too_deep_text();

// The value of a JSON text (white space around it allowed).
Result<nlohmann::json, JsonFault> read_json(std::string_view text);

// The value, or a discarded value (is_discarded()) when the text is not JSON or nests too deep.
nlohmann::json read_json_or_discarded(std::string_view text);

}  // namespace vorlo::core
