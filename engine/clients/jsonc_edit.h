#pragma once
// Sets one member of a configuration file in place: parent.name in the root object, written in
// the file's own indentation and line endings. Everything else in the text (comments, numbers as
// written, repeated keys, key order, a byte-order mark) stays byte for byte.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "clients/jsonc_document.h"

namespace vorlo::clients {

// Why the member cannot go in: what stands where an object is needed.
struct EditFault {
  std::size_t line = 0;
  std::string reason;
};

// The new text. The parent object is created when missing (or null); an existing member equal to
// value, as JSON, is left as written, so the text comes back unchanged.
Result<std::string, EditFault> set_member(const JsoncDocument& doc, std::string_view parent,
                                          std::string_view name,
                                          const nlohmann::ordered_json& value);

}  // namespace vorlo::clients
