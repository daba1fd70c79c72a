// The import reader: the input is a body of /memory/import ({"data": [...], "overwrite": ...}) or
// a bare list of items, imported into an empty store. What is imported must export as one JSON
// document whose memories all import back into an empty store.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_home.h"
#include "memory/transfer.h"

namespace {

using namespace vorlo;
using nlohmann::json;

// Opens an export cursor and calls next until it reports false, each call appending to out; any
// error aborts the run, so a failed export is reported rather than skipped.
std::string export_all(store::Db& db) {
  auto cursor = memory::ExportCursor::open(db, {true, ""});
  if (!cursor) fuzz::FuzzHome::abort_with("export: " + cursor.error());
  std::string out;
  for (;;) {
    auto more = (*cursor)->next(out);
    if (!more) fuzz::FuzzHome::abort_with("export: " + more.error());
    if (!*more) return out;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzHome home;
  // Parsing with no callback and exceptions off turns malformed input into a discarded value,
  // which is ignored instead of thrown.
  json body = json::parse(data, data + size, nullptr, false);
  if (body.is_discarded()) return 0;
  bool overwrite = false;
  if (body.is_object()) {
    // Only a boolean "overwrite" is taken; any other type leaves it false.
    if (auto o = body.find("overwrite"); o != body.end() && o->is_boolean()) overwrite = *o;
    auto items = body.find("data");
    if (items == body.end() || !items->is_array()) return 0;
    // Both accepted shapes end up as a bare array in body, which is what import_memories receives.
    body = std::move(*items);
  } else if (!body.is_array()) {
    return 0;
  }

  // Emptied before each input so the import count can be compared with what the export holds.
  home.reset();
  auto db = home.store()->acquire();
  if (!db) fuzz::FuzzHome::abort_with("store: " + db.error());
  auto counts = memory::import_memories(*db, body, overwrite);
  if (!counts) fuzz::FuzzHome::abort_with("import: " + counts.error());

  // The export must be an object whose "memories" array agrees with both "count" and the import;
  // e.g. 3 imported needs count 3 and three entries.
  const json exported = json::parse(export_all(*db), nullptr, false);
  if (!exported.is_object() || !exported.contains("memories") || !exported["memories"].is_array())
    fuzz::FuzzHome::abort_with("the export is not a document");
  const auto& memories = exported["memories"];
  if (exported["count"] != memories.size() ||
      memories.size() != static_cast<size_t>(counts->imported))
    fuzz::FuzzHome::abort_with("the export does not hold what was imported");

  // Emptied again so the exported memories are imported into the same empty state, without
  // overwrite.
  home.reset();
  auto again = memory::import_memories(*db, memories, false);
  if (!again) fuzz::FuzzHome::abort_with("import of the export: " + again.error());
  // The round trip must import exactly as many memories as the first import did, with no errors.
  if (again->imported != counts->imported || again->errors != 0)
    fuzz::FuzzHome::abort_with(
        "the export does not import back whole: " + std::to_string(again->imported) + " of " +
        std::to_string(counts->imported));
  return 0;
}
