/*
 * Settings are rows of a key and its value as JSON text: reads parse the text, and writes go
 * through Db::write with an upsert. Recall levels are a fixed table in code. The stored retrieval
 * level picks one by key, and bound_to_level trims search results to its count and byte budget.
 */
#include "store/settings.h"

#include "core/json_read.h"

namespace vorlo::store::settings {

Result<std::optional<nlohmann::json>> get(Db& db, const std::string& key) {
  auto st = TRY(db.prepare("SELECT value FROM settings WHERE key = ?1"));
  // A missing key and a text that does not parse both give an empty optional; only a failing query
  // gives an error.
  if (!TRY(st.bind(1, key).next())) return std::optional<nlohmann::json>{};
  auto v = core::read_json_or_discarded(st.text(0));
  if (v.is_discarded()) return std::optional<nlohmann::json>{};
  return std::optional<nlohmann::json>{std::move(v)};
}

nlohmann::json get_or(Db& db, const std::string& key, nlohmann::json fallback) {
  auto v = get(db, key);
  // Fallback on a read error or an empty optional. A stored JSON null is returned as it is.
  if (!v || !*v) return fallback;
  return std::move(**v);
}

Result<void> set(Db& db, const std::string& key, const nlohmann::json& value) {
  // Through write(): refused, like every write, once the store file is gone from its path.
  return db.write([&]() -> Result<void> {
    auto st =
        TRY(db.prepare("INSERT INTO settings(key, value) VALUES (?1, ?2)"
                       " ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    // Stored as dump(), so get() reads it back through the JSON parser.
    return st.bind(1, key).bind(2, value.dump()).run();
  });
}

// Any value but "en" gives French, as does "auto" or a store that cannot be read.
bool english_ui(Db& db) { return get_or(db, kUiLang, "auto") == "en"; }

const std::vector<RecallLevel>& recall_levels() {
  static const std::vector<RecallLevel> levels = {
      {"light", "Léger", "Light", "Les quelques souvenirs les plus proches de la question.",
       "The few memories closest to the question.", 500, 3},
      {"balanced", "Équilibré", "Balanced", "Assez de contexte pour la plupart des conversations.",
       "Enough context for most conversations.", 1500, 8},
      {"deep", "Approfondi", "Deep", "Un large contexte, pour les sujets riches.",
       "A wide context, for rich topics.", 4000, 20},
  };
  return levels;
}

const RecallLevel* find_recall_level(const std::string& key) {
  for (const auto& l : recall_levels())
    if (l.key == key) return &l;
  return nullptr;
}

const RecallLevel& current_recall_level(Db& db) {
  auto v = get_or(db, kRetrieval, kDefaultRecallLevel);
  if (v.is_string())
    if (auto* l = find_recall_level(v.get<std::string>())) return *l;
  // A non-string or unknown stored value falls back to "balanced", which the table holds, so the
  // pointer is not null.
  return *find_recall_level(kDefaultRecallLevel);
}

std::vector<Memory> bound_to_level(std::vector<Memory> results, const RecallLevel& level) {
  constexpr size_t kBytesPerToken = 4;
  // Balanced allows 1500 × 4 = 6000 bytes and 8 results.
  size_t budget = static_cast<size_t>(level.tokens) * kBytesPerToken;
  size_t used = 0, keep = 0;
  for (const auto& m : results) {
    if (keep >= static_cast<size_t>(level.max_results)) break;
    // The first result is always kept, whatever its size, and the loop stops at the first one that
    // overflows rather than skipping to smaller ones. With balanced and contents of 5000, 800 and
    // 300 bytes: 5000 is kept, 5800 is kept, and 6100 > 6000 stops, so two are kept.
    if (keep > 0 && used + m.content.size() > budget) break;
    used += m.content.size();
    ++keep;
  }
  results.resize(keep);
  return results;
}

}  // namespace vorlo::store::settings
