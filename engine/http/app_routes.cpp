// /app/mode, /me and the model status (this engine needs no model).
#include "http/handler_util.h"
#include "http/route_modules.h"
#include "store/memories.h"

namespace vorlo::http {
namespace {

namespace settings = store::settings;

// Builds the mode reply from the stored app mode (null when unset) and the account state. POST
// /app/mode ends with it too, so both routes answer with the same shape.
Outcome<> mode_reply(EngineServices& services) {
  nlohmann::json mode;
  {  // the lease ends before account_state runs: it may need a connection of its own
    auto db = TRY(connection(services));
    mode = settings::get_or(*db, settings::kAppMode, nullptr);
  }
  return nlohmann::json{{"mode", mode}, {"account", services.account_state()}};
}

// Search here is by words, so there is nothing to download: the status says so plainly.
Outcome<> model_status(EngineServices& services) {
  auto db = TRY(connection(services));
  // english_ui picks the message's language from the settings read through this lease.
  bool en = english_ui(*db);
  return nlohmann::json{
      {"installed", true},
      {"state", "not_required"},
      {"size_mb", 0},
      {"message", en ? "This engine needs no model: search works on the words."
                     : "Ce moteur n'a besoin d'aucun modèle : la recherche porte sur les mots."}};
}

}  // namespace

void register_app_routes(Router& router, EngineServices& services) {
  router.get("/app/mode",
             [&services](const Request&) -> Outcome<> { return mode_reply(services); });
  router.post("/app/mode", [&services](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto mode = TRY(fields::string(body, "mode"));
    // Any other value, including the same word in another case, is refused before anything is
    // stored.
    if (mode != "local" && mode != "cloud") {
      return bad_request("Le champ « mode » doit valoir « local » ou « cloud ».");
    }
    {
      auto db = TRY(connection(services));
      TRY(from_store(settings::set(*db, settings::kAppMode, mode)));
    }
    return mode_reply(services);
  });

  router.get("/me", [&services](const Request&) -> Outcome<> {
    // account_state runs before the lease is taken, as in mode_reply. A missing username falls
    // back to an empty one, and a missing plan falls back to "free".
    auto account = services.account_state();
    auto db = TRY(connection(services));
    auto counts = TRY(from_store(store::memories::counts(*db)));
    // ui_lang is "auto" when the setting is unset.
    return nlohmann::json{{"ui_lang", settings::get_or(*db, settings::kUiLang, "auto")},
                          {"username", account.value("username", "")},
                          {"memory_count", counts.total},
                          {"plan", account.value("plan", "free")}};
  });

  router.get("/models/status",
             [&services](const Request&) -> Outcome<> { return model_status(services); });
  // A download request only returns the same status, since nothing is fetched.
  router.post("/models/download",
              [&services](const Request&) -> Outcome<> { return model_status(services); });
}

}  // namespace vorlo::http
