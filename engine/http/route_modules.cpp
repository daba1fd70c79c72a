// The one list of route modules. A module declares its register_<name>_routes in its own header
// and adds one line here; later lines may replace earlier routes (same method and pattern).
#include "http/route_modules.h"

#include "account/account_routes.h"
#include "clients/client_routes.h"
#include "plans/plan_routes.h"

namespace vorlo::http {

void register_route_modules(Router& router, EngineServices& services) {
  register_app_routes(router, services);
  register_memory_routes(router, services);
  register_graph_routes(router, services);
  register_transfer_routes(router, services);
  register_settings_routes(router, services);
  plans::register_plan_routes(router, services);
  clients::register_client_routes(router, services);
  account::register_account_routes(router, services);
}

}  // namespace vorlo::http
