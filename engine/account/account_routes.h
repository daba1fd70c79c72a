#pragma once
// /account/login, /account/verify-otp, /account/logout, the account part of /app/mode, and the
// /cloud tree, forwarded to the cloud service with the account's token.
#include "account/cloud_client.h"
#include "http/router.h"
#include "http/services.h"

namespace vorlo::account {

void register_account_routes(http::Router& router, http::EngineServices& services);
// The same with a given cloud client (tests: a fake cloud, short time-outs).
void register_account_routes(http::Router& router, http::EngineServices& services,
                             CloudClient cloud);

}  // namespace vorlo::account
