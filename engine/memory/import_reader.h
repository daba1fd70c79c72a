#pragma once
// Reads an import body, {"data": [item, …], "overwrite": true|false}, without building it as one
// JSON value: a first pass reads the members beside the list, a second hands over the list's
// items one at a time, so that memory holds a single item whatever the number of them.
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace vorlo::memory {

enum class ImportBodyFault {
  NotJson,    // not JSON text, or cut short
  NotObject,  // JSON, but not an object
  NoList,     // no "data" member holding a list
  TooDeep,    // nested past core::kMaxJsonDepth
  Item,       // the item handler failed (its text)
};

struct ImportHead {
  bool has_overwrite = false;
  nlohmann::json overwrite;  // as given (a container as an empty list)
  int lists = 0;             // "data" members: the last one is the body's
};

using ImportFailure = Error<ImportBodyFault>;

// The body is held in memory, or read from a file (each pass starts at its beginning).
using ImportSource = std::variant<std::string_view, std::FILE*>;

// The first pass: whether the body is an object with a "data" list, and its "overwrite".
Result<ImportHead, ImportFailure> read_import_head(const ImportSource& body);
// The second pass: each item of the "data" list in order (of the last one, when the body holds
// several); stops at the handler's first error.
Result<void, ImportFailure> for_each_import_item(
    const ImportSource& body, const ImportHead& head,
    const std::function<Result<void>(const nlohmann::json&)>& each);

}  // namespace vorlo::memory
