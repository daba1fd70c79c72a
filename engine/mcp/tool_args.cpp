/*
 * Checks the fields of a JSON object of tool arguments. Each reader returns either the value or a
 * failure message that names the argument in backticks. A key that is absent or null counts as not
 * given: the optional readers then return an empty value, while text and objects fail. only
 * rejects keys outside a tool's list, so unknown arguments are checked apart from reading each
 * one.
 */
#include "mcp/tool_args.h"

#include <algorithm>

#include "base/utf8.h"

namespace vorlo::mcp::args {
namespace {

std::string named(const char* key) { return std::string("`") + key + "`"; }

// Empty text is blank too, since find_first_not_of on an empty string returns npos; only space,
// tab, CR and LF count.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::size_t length(std::string_view text) { return utf8::length(text); }

Result<std::string> optional_text(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::string();
  if (!it->is_string()) return fail(named(key) + " must be a string.");
  return it->get<std::string>();
}

// A missing or null key gives an empty string from optional_text, which blank then reports as
// required; a type failure from optional_text passes through unchanged.
Result<std::string> text(const json& args, const char* key) {
  auto value = optional_text(args, key);
  if (value && blank(*value)) return fail(named(key) + " is required.");
  return value;
}

Result<std::vector<std::string>> texts(const json& args, const char* key) {
  std::vector<std::string> out;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return out;
  if (!it->is_array()) return fail(named(key) + " must be a list of strings.");
  for (const auto& v : *it) {
    if (!v.is_string()) return fail(named(key) + " must be a list of strings.");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// The range is checked on the value read as long long before it becomes an int, so 5000000000 with
// max 100 fails with the message; 3.0 is not an integer and fails too. With min 1, max 50 and
// value 0: "`limit` must be a whole number from 1 to 50."
Result<std::optional<int>> integer(const json& args, const char* key, int min, int max) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<int>();
  if (!it->is_number_integer() || it->get<long long>() < min || it->get<long long>() > max)
    return fail(named(key) + " must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max) + ".");
  return std::optional<int>(it->get<int>());
}

// Stops at the first stray key in the object's order and lists every accepted key; an empty list
// makes the message say the tool takes none.
Result<void> only(const json& args, std::initializer_list<const char*> keys) {
  for (const auto& [key, value] : args.items()) {
    if (std::ranges::find(keys, key, [](const char* k) { return std::string_view(k); }) !=
        keys.end())
      continue;
    std::string known;
    for (const char* k : keys) known += (known.empty() ? "" : ", ") + named(k);
    return fail("`" + key + "` is not an argument of this tool" +
                (known.empty() ? std::string(", which takes none.") : "; it takes " + known + "."));
  }
  return {};
}

// Missing, null, non-array and empty array all fail with one message; each entry is copied out.
Result<std::vector<json>> objects(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_array() || it->empty())
    return fail(named(key) + " must be a non-empty list.");
  std::vector<json> out;
  for (const auto& v : *it) {
    if (!v.is_object()) return fail("Every entry of " + named(key) + " must be an object.");
    out.push_back(v);
  }
  return out;
}

}  // namespace vorlo::mcp::args
