#pragma once
// Reads a tool's arguments; a missing or mistyped argument is a text for the assistant.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::mcp::args {

using json = nlohmann::json;

// Characters (code points) of a UTF-8 text.
std::size_t length(std::string_view text);

Result<std::string> text(const json& args, const char* key);  // required, not blank
Result<std::string> optional_text(const json& args, const char* key);
Result<std::vector<std::string>> texts(const json& args, const char* key);  // missing: empty
Result<std::optional<int>> integer(const json& args, const char* key, int min, int max);
// Fails on an argument that is none of `keys`, naming the ones the tool takes.
Result<void> only(const json& args, std::initializer_list<const char*> keys);
// A required list of objects.
Result<std::vector<json>> objects(const json& args, const char* key);

}  // namespace vorlo::mcp::args
