#pragma once
// JSON text appended straight to a buffer, byte for byte as nlohmann::json's dump() writes it
// (compact, text other than ASCII as it is), for replies too large to build as a tree. Text is
// made valid on the way: each invalid UTF-8 subpart becomes one U+FFFD (base/utf8.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlo::core {

// The escaped text without its quotes.
void append_json_escaped(std::string& out, std::string_view text);
// A JSON string: the escaped text in quotes.
void append_json_string(std::string& out, std::string_view text);
void append_json_integer(std::string& out, int64_t value);

}  // namespace vorlo::core
