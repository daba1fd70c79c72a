#pragma once
// The application's own routes: its mode and profile, the model status, and the settings.
#include <functional>
#include <nlohmann/json.hpp>

#include "http/router.h"
#include "store/store.h"

namespace vorlo::app {

// The `account` object of the mode reply: {signed_in, username, expired, plan}.
using AccountState = std::function<nlohmann::json()>;

// /app/mode, /me and the model status (this engine needs no model).
void register_app_routes(http::Router& router, store::Store& store,
                         const AccountState& account_state);
// /settings/*: save mode, recall level, upkeep, Night Shift, interface language.
void register_settings_routes(http::Router& router, store::Store& store);

}  // namespace vorlo::app
