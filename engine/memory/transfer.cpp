#include "memory/transfer.h"

#include <limits>
#include <set>

#include "core/ids.h"
#include "memory/text.h"

namespace vorlo::memory {

namespace {

fw::Result<int64_t> export_count(store::Db& db, const ExportQuery& q) {
  std::string sql = "SELECT count(*) FROM memories WHERE 1";
  if (!q.include_archived) sql += " AND archived = 0";
  if (!q.project.empty()) sql += " AND project = ?1";
  auto st = db.prepare(sql);
  if (!st) return fw::fail(st.error());
  if (!q.project.empty()) st->bind(1, q.project);
  int64_t n = st->step() ? st->integer(0) : 0;
  if (!st->error().empty()) return fw::fail(st->error());
  return n;
}

}  // namespace

fw::Result<std::unique_ptr<ExportCursor>> ExportCursor::open(store::Db& db, const ExportQuery& q) {
  // The count and the records come from one snapshot.
  if (auto r = db.exec("BEGIN"); !r) return fw::fail(r.error());
  auto count = export_count(db, q);
  if (!count) {
    (void)db.exec("ROLLBACK");
    return fw::fail(count.error());
  }
  store::memories::ListQuery lq{std::numeric_limits<int>::max(), q.project, q.include_archived};
  auto rows = store::memories::list_rows(db, lq);
  if (!rows) {
    (void)db.exec("ROLLBACK");
    return fw::fail(rows.error());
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

fw::Result<bool> ExportCursor::next(std::string& out) {
  if (done_) return false;
  out += head_;
  head_.clear();
  size_t start = out.size();
  while (out.size() - start < kExportPart) {
    if (!rows_.step()) {
      if (!rows_.error().empty()) return fw::fail(rows_.error());
      out += "],\"version\":" + std::to_string(kExportVersion) + "}";
      done_ = true;
      return false;
    }
    auto m = store::memories::row_memory(rows_);
    auto j = store::to_json(m);
    j["archived"] = m.archived;
    if (!first_) out += ',';
    first_ = false;
    out += j.dump();
  }
  return true;
}

fw::Result<store::Memory> memory_from_item(const nlohmann::json& item) {
  if (!item.is_object()) return fw::fail("élément qui n'est pas un objet");
  store::Memory m;
  auto content = item.find("content");
  if (content == item.end() || !content->is_string()) return fw::fail("« content » manquant");
  m.content = truncate(trim(content->get<std::string>()), kMaxContentChars);
  if (m.content.empty()) return fw::fail("« content » vide");

  if (auto id = item.find("id"); id != item.end() && !id->is_null()) {
    if (id->is_string())
      m.id = trim(id->get<std::string>());
    else if (id->is_number_unsigned())  // above the signed range: read as unsigned, not wrapped
      m.id = std::to_string(id->get<uint64_t>());
    else if (id->is_number_integer())
      m.id = std::to_string(id->get<int64_t>());
    else
      return fw::fail("« id » invalide");
  }
  auto text_field = [&](const char* key, std::string& out) -> bool {
    auto it = item.find(key);
    if (it == item.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = trim(it->get<std::string>());
    return true;
  };
  if (!text_field("project", m.project)) return fw::fail("« project » invalide");
  m.project = truncate(m.project, kMaxProjectChars);
  if (!text_field("type", m.type)) return fw::fail("« type » invalide");
  if (m.type.empty()) m.type = "note";
  if (!text_field("created_at", m.created_at)) return fw::fail("« created_at » invalide");
  if (auto imp = item.find("importance"); imp != item.end() && !imp->is_null()) {
    if (!imp->is_number()) return fw::fail("« importance » invalide");
    m.importance = static_cast<int>(std::clamp(imp->get<double>(), 1.0, 10.0));
  }
  if (auto tags = item.find("tags"); tags != item.end() && !tags->is_null()) {
    if (!tags->is_array()) return fw::fail("« tags » invalide");
    for (const auto& t : *tags)
      if (t.is_string()) m.tags.push_back(trim(t.get<std::string>()));
  }
  if (auto a = item.find("archived"); a != item.end() && a->is_boolean())
    m.archived = a->get<bool>();
  return m;
}

fw::Result<ImportCounts> import_memories(store::Db& db, const nlohmann::json& items,
                                         bool overwrite) {
  ImportCounts counts;
  std::set<std::string> batch_ids, batch_texts;
  auto r = db.write([&]() -> fw::Result<void> {
    for (const auto& item : items) {
      auto m = memory_from_item(item);
      if (!m) {
        ++counts.errors;
        continue;
      }
      if (!m->id.empty()) {
        auto exists = store::memories::exists(db, m->id);
        if (!exists) return fw::fail(exists.error());
        if (!batch_ids.insert(m->id).second || (*exists && !overwrite)) {
          ++counts.skipped;
          continue;
        }
        auto saved = store::memories::upsert(db, std::move(*m));
        if (!saved) return fw::fail(saved.error());
      } else {
        std::string key = m->project + '\0' + m->content;
        auto exists = store::memories::same_text_exists(db, m->project, m->content);
        if (!exists) return fw::fail(exists.error());
        if (*exists || !batch_texts.insert(key).second) {
          ++counts.skipped;
          continue;
        }
        auto saved = store::memories::insert(db, std::move(*m));
        if (!saved) return fw::fail(saved.error());
      }
      ++counts.imported;
    }
    return {};
  });
  if (!r) return fw::fail(r.error());
  return counts;
}

}  // namespace vorlo::memory
