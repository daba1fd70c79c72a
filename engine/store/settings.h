#pragma once
// Settings: JSON values by key, shared by every engine process through the store.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"

namespace vorlo::store::settings {

// Keys used by the engine's own settings.
inline constexpr const char* kAppMode = "app.mode";    // null until chosen, then "local"/"cloud"
inline constexpr const char* kSaveMode = "save_mode";  // "auto" | "ask"
inline constexpr const char* kRetrieval = "retrieval.level";  // a recall level key
inline constexpr const char* kUpkeep = "memory_upkeep.enabled";
inline constexpr const char* kNightShiftDestructive = "night_shift.apply_destructive";
inline constexpr const char* kUiLang = "ui_lang";  // "auto" | "fr" | "en"

Result<std::optional<nlohmann::json>> get(Db& db, const std::string& key);
// The stored value, or fallback when the key is missing or the store cannot be read.
nlohmann::json get_or(Db& db, const std::string& key, nlohmann::json fallback);
Result<void> set(Db& db, const std::string& key, const nlohmann::json& value);
// The language of the engine's own texts: English when ui_lang says "en", else French.
bool english_ui(Db& db);

// How much context a search hands back: at most max_results memories and about `tokens`
// tokens of content (4 bytes a token).
struct RecallLevel {
  std::string key;
  std::string label_fr, label_en;
  std::string desc_fr, desc_en;
  int tokens = 0;
  int max_results = 0;
};
inline constexpr const char* kDefaultRecallLevel = "balanced";
const std::vector<RecallLevel>& recall_levels();
const RecallLevel* find_recall_level(const std::string& key);
// The stored level, or the default one.
const RecallLevel& current_recall_level(Db& db);
// The first results that fit the level (always at least one when there is any).
std::vector<Memory> bound_to_level(std::vector<Memory> results, const RecallLevel& level);

}  // namespace vorlo::store::settings
