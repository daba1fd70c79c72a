#pragma once
// /account/login, /account/verify-otp, /account/logout, the account part of /app/mode, and the
// /cloud tree, forwarded to the cloud service with the account's token.
#include <functional>
#include <nlohmann/json.hpp>

#include "account/cloud_client.h"
#include "http/router.h"
#include "store/store.h"

namespace vorlo::account {

// The account object of the mode reply, {signed_in, username, expired, plan}, as it is now.
using AccountState = std::function<nlohmann::json()>;

// Registers the account's routes and returns the reader of its state.
AccountState register_account_routes(http::Router& router, store::Store& store);
// The same with a given cloud client (tests: a fake cloud, short time-outs).
AccountState register_account_routes(http::Router& router, store::Store& store, CloudClient cloud);

}  // namespace vorlo::account
