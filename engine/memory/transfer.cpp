/*
 * Exports memories as one JSON document streamed in parts, and imports memory objects in paced
 * batches. ExportCursor::open starts a transaction, counts the matching records and prepares their
 * rows; next writes the head, the records and the tail, and the destructor commits. On import,
 * memory_from_item turns each item into a record. Importer queues the records, and write_waiting
 * writes them in batches, each a write transaction sized by a time budget. write_item chooses
 * insert, upsert or skip for each record.
 */
#include "memory/transfer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/ids.h"
#include "memory/classify.h"
#include "memory/text.h"

namespace vorlo::memory {

namespace {

Result<int64_t> export_count(store::Db& db, const ExportQuery& q) {
  // "WHERE 1" lets each filter be appended with AND; ?1 is bound only when its clause was added.
  std::string sql = "SELECT count(*) FROM memories WHERE 1";
  if (!q.include_archived) sql += " AND archived = 0";
  if (!q.project.empty()) sql += " AND project = ?1";
  auto st = TRY(db.prepare(sql));
  if (!q.project.empty()) st.bind(1, q.project);
  return TRY(st.next()) ? st.integer(0) : 0;
}

}  // namespace

Result<std::unique_ptr<ExportCursor>> ExportCursor::open(store::Db& db, const ExportQuery& q) {
  // The count and the records come from one snapshot.
  TRY(db.exec("BEGIN"));
  // On success the transaction stays open and is ended by the destructor's COMMIT. Each failure
  // rolls back here, with the rollback's own result ignored so that the first error is the one
  // returned.
  auto count = export_count(db, q);
  if (!count) {
    (void)db.exec("ROLLBACK");
    return fail(count.error());
  }
  auto rows = store::memories::export_rows(db, q.project, q.include_archived);
  if (!rows) {
    (void)db.exec("ROLLBACK");
    return fail(rows.error());
  }
  std::unique_ptr<ExportCursor> cursor(new ExportCursor(db, std::move(*rows)));
  // The members before the list, in the order a JSON object of them is written: count,
  // exported_at, format, then memories and version.
  cursor->head_ = "{\"count\":" + std::to_string(*count) +
                  ",\"exported_at\":" + nlohmann::json(core::now_iso()).dump() +
                  ",\"format\":" + nlohmann::json(kExportFormat).dump() + ",\"memories\":[";
  return cursor;
}

ExportCursor::~ExportCursor() {
  rows_ = store::Stmt();  // finalized before the read transaction ends
  (void)db_.exec("COMMIT");
}

// The head goes out with the first part only. A part grows one whole record at a time until it
// holds at least kExportPart new bytes, so it can pass that size by one record. The last call
// appends the tail and returns false, so its text must still be sent; later calls append nothing.
Result<bool> ExportCursor::next(std::string& out) {
  if (done_) return false;
  out += head_;
  head_.clear();
  size_t start = out.size();
  while (out.size() - start < kExportPart) {
    if (!TRY(rows_.next())) {
      out += "],\"version\":" + std::to_string(kExportVersion) + "}";
      done_ = true;
      return false;
    }
    auto m = store::memories::row_memory(rows_);
    auto j = store::to_json(m);
    // The archived flag is set on each record, and memory_from_item reads it back on import.
    j["archived"] = m.archived;
    if (!first_) out += ',';
    first_ = false;
    out += j.dump();
  }
  return true;
}

Result<ImportItem> memory_from_item(const nlohmann::json& item, const std::string& now) {
  if (!item.is_object()) return fail("élément qui n'est pas un objet");
  ImportItem out;
  store::Memory& m = out.memory;
  auto content = item.find("content");
  if (content == item.end() || !content->is_string()) return fail("«\u00a0content\u00a0» manquant");
  const std::string whole = trim(content->get<std::string>());
  m.content = truncate(whole, kMaxContentChars);
  if (m.content.empty()) return fail("«\u00a0content\u00a0» vide");
  out.normalized = m.content.size() != whole.size();  // cut

  if (auto id = item.find("id"); id != item.end() && !id->is_null()) {
    if (id->is_string())
      m.id = trim(id->get<std::string>());
    else if (id->is_number_unsigned())  // above the signed range: read as unsigned, not wrapped
      m.id = std::to_string(id->get<uint64_t>());
    else if (id->is_number_integer())
      m.id = std::to_string(id->get<int64_t>());
    else
      return fail("«\u00a0id\u00a0» invalide");
  }
  // A missing or null field leaves out as it was and succeeds; a field of any kind other than
  // string fails the item.
  auto text_field = [&](const char* key, std::string& out) -> bool {
    auto it = item.find(key);
    if (it == item.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = trim(it->get<std::string>());
    return true;
  };
  if (!text_field("project", m.project)) return fail("«\u00a0project\u00a0» invalide");
  const size_t project_size = m.project.size();
  m.project = truncate(m.project, kMaxProjectChars);
  out.normalized |= m.project.size() != project_size;  // cut
  if (!text_field("type", m.type)) return fail("«\u00a0type\u00a0» invalide");
  // An empty type becomes "note" without counting as normalized. A given type counts as normalized
  // whenever known_type's form differs from it, whether by case or as an unknown type turned into
  // "note".
  if (m.type.empty()) {
    m.type = "note";
  } else {
    const std::string given = m.type;
    m.type = known_type(given).value_or("note");
    out.normalized |= m.type != given;
  }
  // A numeric date always counts as normalized, even when it converts cleanly.
  if (auto at = item.find("created_at"); at != item.end() && at->is_number()) {
    // Seconds or milliseconds since 1970, as other tools write them.
    m.created_at = core::utc_iso_from_epoch(at->get<double>()).value_or(now);
    out.normalized = true;
  } else if (!text_field("created_at", m.created_at)) {
    return fail("«\u00a0created_at\u00a0» invalide");
  } else if (m.created_at.empty()) {
    m.created_at = now;
  } else {
    const std::string given = m.created_at;
    m.created_at = core::utc_iso(given).value_or(now);
    out.normalized |= m.created_at != given;
  }
  if (auto imp = item.find("importance"); imp != item.end() && !imp->is_null()) {
    if (!imp->is_number()) return fail("«\u00a0importance\u00a0» invalide");
    const double given = imp->get<double>();
    m.importance = static_cast<int>(std::lround(
        std::clamp(given, double{store::kMinImportance}, double{store::kMaxImportance})));
    // A fractional or clamped value counts as normalized: 3.6 rounds to 4, and 4 != 3.6. A value
    // of 4.0 does not count.
    out.normalized |= m.importance != given;
  }
  if (auto tags = item.find("tags"); tags != item.end() && !tags->is_null()) {
    if (!tags->is_array()) return fail("«\u00a0tags\u00a0» invalide");
    for (const auto& t : *tags) {
      if (!t.is_string()) return fail("«\u00a0tags\u00a0» invalide");
      m.tags.push_back(trim(t.get<std::string>()));
    }
  }
  if (auto a = item.find("archived"); a != item.end() && a->is_boolean())
    m.archived = a->get<bool>();
  return out;
}

Result<void> Importer::add(const nlohmann::json& item) {
  auto read = memory_from_item(item, now_);
  // An unusable item is counted, not returned as an error; only a failed batch write stops the
  // import.
  if (!read) {
    ++counts_.errors;
    return {};
  }
  waiting_.push_back(std::move(*read));
  if (waiting_.size() >= kWaitingItems) return write_waiting();
  return {};
}

Result<void> Importer::finish() { return write_waiting(); }

// Each turn of the loop writes one batch. The mutex and last_batch_end are static, so every
// Importer of the process shares them; waiting out the pause while holding the mutex keeps the
// turns in order.
Result<void> Importer::write_waiting() {
  using Clock = std::chrono::steady_clock;
  // The imports of the process take turns, with a pause after each batch.
  static std::mutex turn;
  static Clock::time_point last_batch_end;
  size_t done = 0;
  while (done < waiting_.size()) {
    std::lock_guard hold(turn);
    std::this_thread::sleep_until(last_batch_end + pacing_.pause);
    // The batch's index entries and its commit come after its rows: their time, per item, as
    // the last batch took it, is kept out of the rows' budget.
    const size_t first = done;
    Clock::time_point rows_end;
    auto batch =
        store::memories::write_batch(db_, [&](store::memories::Batch& rows) -> Result<void> {
          const auto end = Clock::now() + pacing_.batch;
          // The do/while writes at least one item per batch, so done always advances. The loop
          // stops once the rows so far, plus the indexing and commit expected for one more item,
          // would pass the budget. With tail_ at 40 µs and 99 items written, it stops when fewer
          // than 4 ms remain. tail_ starts at zero, so the first batch spends its whole budget on
          // rows.
          do {
            TRY(write_item(rows, waiting_[done++]));
          } while (done < waiting_.size() &&
                   Clock::now() + tail_ * static_cast<int64_t>(done - first + 1) < end);
          rows_end = Clock::now();
          return {};
        });
    const auto committed = Clock::now();
    // Readers always at work would otherwise keep the log growing for the whole import.
    if (batch) db_.empty_log_past_bound();
    // This is set even when the batch failed, so the next turn still waits out its pause.
    last_batch_end = Clock::now();
    // On failure waiting_ is kept, and the batches already committed stay written.
    TRY(std::move(batch));
    tail_ = (committed - rows_end) / static_cast<int64_t>(done - first);
  }
  waiting_.clear();
  return {};
}

Result<void> Importer::write_item(store::memories::Batch& rows, ImportItem& item) {
  store::Memory& m = item.memory;
  // Earlier items are in the store already: the store finds their texts.
  if (!m.id.empty()) {
    const bool exists = TRY(store::memories::exists(db_, m.id));
    // ids_ spans the whole import, so a repeated id is skipped even with overwrite. The exists
    // check sees the records that earlier batches committed.
    if (!ids_.insert(m.id).second || (exists && !overwrite_)) {
      ++counts_.skipped;
      return {};
    }
    if (exists)
      TRY(rows.upsert(std::move(m)));
    else
      TRY(rows.insert(std::move(m)));
  } else {
    // Without an id, the record is skipped when its project already holds the same content.
    if (TRY(store::memories::same_text_exists(db_, m.project, m.content))) {
      ++counts_.skipped;
      return {};
    }
    TRY(rows.insert(std::move(m)));
  }
  ++counts_.imported;
  counts_.normalized += item.normalized;
  return {};
}

Result<ImportCounts> import_memories(store::Db& db, const nlohmann::json& items, bool overwrite) {
  Importer importer(db, overwrite);
  // The first write error ends the import; the batches already written stay.
  for (const auto& item : items) TRY(importer.add(item));
  TRY(importer.finish());
  return importer.counts();
}

}  // namespace vorlo::memory
