#pragma once
// Export and import of memories: the export document {format, version, exported_at, count,
// memories}, and an import of a list of memory objects (a file's list or pasted items).
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/ids.h"
#include "store/db.h"
#include "store/memories.h"
#include "store/memory_batch.h"

namespace vorlo::memory {

inline constexpr const char* kExportFormat = "vorlo-memory";
inline constexpr int kExportVersion = 1;

struct ExportQuery {
  bool include_archived = false;
  std::string project;  // empty: every project
};
// The export document as JSON text (compact, keys in order: the bytes of the document written
// whole), read from one snapshot of the store a part at a time, so a large store is never held.
// The connection stays in a read transaction until the cursor is gone; writers go on meanwhile.
class ExportCursor {
 public:
  static Result<std::unique_ptr<ExportCursor>> open(store::Db& db, const ExportQuery& q);
  ~ExportCursor();
  ExportCursor(const ExportCursor&) = delete;
  ExportCursor& operator=(const ExportCursor&) = delete;

  // Appends the next part (about kExportPart bytes) to out: true while more follows.
  Result<bool> next(std::string& out);

  static constexpr size_t kExportPart = 64 * 1024;

 private:
  ExportCursor(store::Db& db, store::Stmt rows) : db_(db), rows_(std::move(rows)) {}
  store::Db& db_;
  store::Stmt rows_;
  std::string head_;
  bool first_ = true;
  bool done_ = false;
};

struct ImportCounts {
  int imported = 0;
  int skipped = 0;     // already present: same id (without overwrite), or same text and project
  int errors = 0;      // not a memory object, or a field of the wrong kind
  int normalized = 0;  // imported with a value made readable (a date, a type…) or cut
};

struct ImportItem {
  store::Memory memory;
  bool normalized = false;  // a value was changed to be read or cut (not merely filled in)
};

// One item as a record: content cut to 10,000 characters, project to 80, id as text; the date
// in the engine's UTC form (an unreadable one becomes `now`, as does a missing one), a type of
// another case as the known type and an unknown one as "note", the importance rounded into
// 1..10. An error text when the item is not a usable memory.
Result<ImportItem> memory_from_item(const nlohmann::json& item, const std::string& now);

// How imports share the store: each batch is a write transaction of about `batch`; the imports
// of the process take turns, and none begins a batch until `pause` after the last one ended, so
// that a writer waiting meanwhile (of this process or another) goes first.
struct ImportPacing {
  std::chrono::milliseconds batch{25};
  std::chrono::milliseconds pause{5};
};

// Imports items in batches, each its own write transaction (see ImportPacing): a save by
// another connection or process waits one batch at most. What a batch wrote stays when a later
// one fails or the engine stops; importing the same items again skips those already there.
// Items with an id keep it; overwrite replaces the record holding that id (an id given twice is
// taken once). Items without an id are skipped when a record (or an earlier item) holds the
// same text in the same project.
class Importer {
 public:
  Importer(store::Db& db, bool overwrite, ImportPacing pacing = {})
      : db_(db), overwrite_(overwrite), pacing_(pacing) {}
  // Reads the item; writes a batch once enough are waiting.
  Result<void> add(const nlohmann::json& item);
  // Writes what is still waiting.
  Result<void> finish();
  const ImportCounts& counts() const { return counts_; }

  static constexpr size_t kWaitingItems = 256;

 private:
  Result<void> write_waiting();
  Result<void> write_item(store::memories::Batch& rows, ImportItem& item);

  store::Db& db_;
  bool overwrite_;
  ImportPacing pacing_;
  const std::string now_ = core::now_iso();
  std::set<std::string> ids_;
  std::vector<ImportItem> waiting_;
  ImportCounts counts_;
  // The time a batch's indexing and commit took per item, the last time.
  std::chrono::steady_clock::duration tail_{};
};

// Imports every item (see Importer).
Result<ImportCounts> import_memories(store::Db& db, const nlohmann::json& items, bool overwrite);

}  // namespace vorlo::memory
