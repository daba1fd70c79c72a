#include "store/activity.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/json_read.h"

namespace vorlo::store::activity {

Result<void> record(Db& db, const std::string& kind, const std::vector<std::string>& ids) {
  return db.write([&]() -> Result<void> {
    auto ins = TRY(db.cached("INSERT INTO activity(kind, ids) VALUES (?1, ?2)"));
    TRY(ins->bind(1, kind).bind(2, nlohmann::json(ids).dump()).run());
    auto prune = TRY(db.cached("DELETE FROM activity WHERE seq <= ?1"));
    return prune->bind(1, db.last_insert_rowid() - kKeepEvents).run();
  });
}

namespace {

std::optional<int64_t> parse_cursor(const std::optional<std::string>& cursor) {
  if (!cursor || cursor->empty() || cursor->size() > 18) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(cursor->data(), cursor->data() + cursor->size(), v);
  if (ec != std::errc() || end != cursor->data() + cursor->size() || v < 0) return std::nullopt;
  return v;
}

}  // namespace

Result<Page> after(Db& db, const std::optional<std::string>& cursor) {
  // The highest number ever handed out (kept even when its row is pruned or deleted).
  const int64_t top =
      TRY(query_int(db,
                    "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE"
                    " name = 'activity'), 0), coalesce((SELECT max(seq) FROM activity), 0))"));
  Page page;
  auto from = parse_cursor(cursor);
  // A cursor beyond the top comes from a store that was replaced: start again from the top.
  if (!from || *from > top) {
    page.last = std::to_string(top);
    return page;
  }
  auto st = TRY(db.prepare(
      "SELECT seq, kind, ids FROM activity WHERE seq > ?1 AND seq <= ?2 ORDER BY seq LIMIT ?3"));
  st.bind(1, *from).bind(2, top).bind(3, kKeepEvents);
  int64_t last = *from;
  while (TRY(st.next())) {
    last = st.integer(0);
    Event e{st.text(1), {}};
    auto ids = core::read_json_or_discarded(st.text(2));
    if (ids.is_array())
      for (const auto& id : ids)
        if (id.is_string()) e.ids.push_back(id.get<std::string>());
    page.events.push_back(std::move(e));
  }
  // Nothing more below the top: the cursor moves to it (skips pruned gaps).
  if (static_cast<int>(page.events.size()) < kKeepEvents) last = top;
  page.last = std::to_string(last);
  return page;
}

}  // namespace vorlo::store::activity
