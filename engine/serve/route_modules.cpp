// The one list of route modules: each takes what it needs from here. A route is declared once
// (the router refuses a second one of the same method and shape).
#include "serve/route_modules.h"

#include "account/account_routes.h"
#include "account/cloud_client.h"
#include "app/app_routes.h"
#include "clients/client_routes.h"
#include "memory/memory_routes.h"
#include "plans/plan_routes.h"

namespace vorlo::serve {

void register_route_modules(http::Router& router, const std::filesystem::path& data_dir,
                            store::Store& store) {
  // The account first: the mode reply reads its state.
  const account::CloudClient cloud(account::cloud_url_from_environment());
  auto account_state = account::register_account_routes(router, store, cloud);
  app::register_app_routes(router, store, account_state);
  memory::register_memory_routes(router, store);
  memory::register_graph_routes(router, store);
  memory::register_transfer_routes(router, store);
  app::register_settings_routes(router, store);
  plans::register_plan_routes(router, store);
  clients::register_client_routes(router, data_dir, cloud.mcp_url());
}

}  // namespace vorlo::serve
