// /settings/*: save mode, recall level, upkeep, Night Shift, interface language.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_routes.h"
#include "http/handler_util.h"

namespace vorlo::app {

using namespace http::route_names;

namespace {

namespace settings = store::settings;

// A setting holding one of a few texts, read as {field: value} and set with the same body.
struct Choice {
  const char* path;
  const char* key;
  const char* field;
  std::vector<std::string> allowed;  // the first is the default
  // When false, only the POST route is registered; ui-lang is read back through /me instead.
  bool readable;
};

// A setting holding a boolean.
struct Flag {
  const char* path;
  const char* key;
  const char* field;
  // The value replied when the stored setting is missing or not a boolean.
  bool fallback;
};

// Each entry becomes a POST route, plus a GET route when readable. A new setting of this shape
// needs only an entry here.
const Choice kChoices[] = {
    {"/settings/save-mode", settings::kSaveMode, "mode", {"auto", "ask"}, true},
    {"/settings/ui-lang", settings::kUiLang, "lang", {"auto", "fr", "en"}, false},
};

const Flag kFlags[] = {
    {"/settings/memory-upkeep", settings::kUpkeep, "enabled", false},
    {"/settings/night-shift", settings::kNightShiftDestructive, "apply_destructive", false},
};

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  // Each value is wrapped in French quotes with non-breaking spaces, comma-separated. Example:
  // {"auto", "ask"} gives « auto », « ask ».
  for (const auto& i : items) out += (out.empty() ? "«\u00a0" : ", «\u00a0") + i + "\u00a0»";
  return out;
}

void add_choice(Router& router, store::Store& store, const Choice& c) {
  // The same reader serves GET and the end of POST, so a successful POST answers with the value
  // read back from the store.
  auto read = [&store, c]() -> Outcome<> {
    auto db = TRY(connection(store));
    // An unset setting reads as the first allowed value, for both choices "auto".
    auto v = settings::get_or(*db, c.key, c.allowed.front());
    return nlohmann::json{{c.field, v}};
  };
  if (c.readable) router.get(c.path, [read](const Request&) -> Outcome<> { return read(); });
  router.post(c.path, [&store, c, read](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto v = TRY(fields::string(body, c.field));
    // Only exact, case-sensitive matches pass. "Auto" is refused with a 400 that names the allowed
    // values.
    if (std::find(c.allowed.begin(), c.allowed.end(), v) == c.allowed.end()) {
      return bad_request(std::string("Le champ «\u00a0") + c.field + "\u00a0» doit valoir " +
                         joined(c.allowed) + ".");
    }
    // The connection is leased only after the body has been checked, so a bad request never
    // touches the store.
    auto db = TRY(connection(store));
    TRY(from_store(settings::set(*db, c.key, v)));
    return read();
  });
}

void add_flag(Router& router, store::Store& store, const Flag& f) {
  auto read = [&store, f]() -> Outcome<> {
    auto db = TRY(connection(store));
    auto v = settings::get_or(*db, f.key, f.fallback);
    // A stored value of another type reads as the fallback rather than failing the request.
    return nlohmann::json{{f.field, v.is_boolean() ? v.get<bool>() : f.fallback}};
  };
  router.get(f.path, [read](const Request&) -> Outcome<> { return read(); });
  router.post(f.path, [&store, f, read](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto v = TRY(fields::boolean(body, f.field));
    auto db = TRY(connection(store));
    TRY(from_store(settings::set(*db, f.key, v)));
    return read();
  });
}

// The language of the level texts: the one the asker shows (`?lang=fr|en`), else the stored one.
Outcome<bool> english_levels(const Request& req, store::Db& db) {
  auto lang = req.query("lang");
  if (!lang) return english_ui(db);
  // A lang given but neither fr nor en is refused rather than ignored.
  if (*lang != "fr" && *lang != "en") {
    return bad_request(
        "Le paramètre «\u00a0lang\u00a0» doit valoir «\u00a0fr\u00a0» ou «\u00a0en\u00a0».");
  }
  return *lang == "en";
}

nlohmann::json retrieval_reply(store::Db& db, bool en) {
  nlohmann::json order = nlohmann::json::array(), levels = nlohmann::json::object();
  // order keeps the sequence of recall_levels, because the levels object is keyed and sorted by
  // name.
  for (const auto& l : settings::recall_levels()) {
    order.push_back(l.key);
    levels[l.key] = {{"label", en ? l.label_en : l.label_fr},
                     {"desc", en ? l.desc_en : l.desc_fr},
                     {"tokens", l.tokens}};
  }
  return {{"level", settings::current_recall_level(db).key},
          {"order", order},
          {"levels", levels},
          {"editable", true}};
}

}  // namespace

void register_settings_routes(Router& router, store::Store& store) {
  for (const auto& c : kChoices) add_choice(router, store, c);
  for (const auto& f : kFlags) add_flag(router, store, f);

  router.get("/settings/retrieval", [&store](const Request& req) -> Outcome<> {
    auto db = TRY(connection(store));
    return retrieval_reply(*db, TRY(english_levels(req, *db)));
  });
  router.post("/settings/retrieval", [&store](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto level = TRY(fields::string(body, "level"));
    if (!settings::find_recall_level(level)) {
      return bad_request("Niveau de rappel inconnu : «\u00a0" + level + "\u00a0».");
    }
    auto db = TRY(connection(store));
    // The lang query is checked before the write, so a bad lang leaves the stored level unchanged.
    const bool en = TRY(english_levels(req, *db));
    TRY(from_store(settings::set(*db, settings::kRetrieval, level)));
    return retrieval_reply(*db, en);
  });
}

}  // namespace vorlo::app
