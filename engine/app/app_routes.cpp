// /app/mode, /me and the model status (this engine needs no model).
#include "app/app_routes.h"

#include "http/handler_util.h"
#include "store/memories.h"

namespace vorlo::app {

using namespace http::route_names;

namespace {

namespace settings = store::settings;

Outcome<> mode_reply(store::Store& store, const AccountState& account_state) {
  nlohmann::json mode;
  {  // the lease ends before account_state runs: it may need a connection of its own
    auto db = TRY(connection(store));
    // Until a mode has been posted, the reply carries "mode": null.
    mode = settings::get_or(*db, settings::kAppMode, nullptr);
  }
  return nlohmann::json{{"mode", mode}, {"account", account_state()}};
}

// Search here is by words, so there is nothing to download: the status says so plainly.
Outcome<> model_status(store::Store& store) {
  auto db = TRY(connection(store));
  // The message follows the stored interface language.
  bool en = english_ui(*db);
  return nlohmann::json{
      {"installed", true},
      {"state", "not_required"},
      {"size_mb", 0},
      {"message", en ? "This engine needs no model: search works on the words."
                     : "Ce moteur n'a besoin d'aucun modèle : la recherche porte sur les mots."}};
}

}  // namespace

void register_app_routes(Router& router, store::Store& store, const AccountState& account_state) {
  // Each handler keeps its own copy of account_state, so it does not rely on the lifetime of the
  // argument. The store is held by reference and must outlive the router.
  router.get("/app/mode", [&store, account_state](const Request&) -> Outcome<> {
    return mode_reply(store, account_state);
  });
  router.post("/app/mode", [&store, account_state](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto mode = TRY(fields::string(body, "mode"));
    if (mode != "local" && mode != "cloud") {
      return bad_request(
          "Le champ «\u00a0mode\u00a0» doit valoir «\u00a0local\u00a0» ou «\u00a0cloud\u00a0».");
    }
    {
      auto db = TRY(connection(store));
      TRY(from_store(settings::set(*db, settings::kAppMode, mode)));
    }
    return mode_reply(store, account_state);
  });

  router.get("/me", [&store, account_state](const Request&) -> Outcome<> {
    // Read before this handler leases its connection, for the same reason as in mode_reply.
    auto account = account_state();
    auto db = TRY(connection(store));
    auto counts = TRY(from_store(store::memories::counts(*db)));
    // Missing account fields fall back to an empty user name and the free plan.
    return nlohmann::json{{"ui_lang", settings::get_or(*db, settings::kUiLang, "auto")},
                          {"username", account.value("username", "")},
                          {"memory_count", counts.total},
                          {"plan", account.value("plan", "free")}};
  });

  router.get("/models/status",
             [&store](const Request&) -> Outcome<> { return model_status(store); });
  // A download request changes nothing and answers with the same status, since no model is needed.
  router.post("/models/download",
              [&store](const Request&) -> Outcome<> { return model_status(store); });
}

}  // namespace vorlo::app
