#pragma once
#include "http/router.h"
#include "http/services.h"

namespace vorlo::http {

// Registers every module's routes (the list is in route_modules.cpp).
void register_route_modules(Router& router, EngineServices& services);

// Each module's registration function.
void register_app_routes(Router& router, EngineServices& services);
void register_memory_routes(Router& router, EngineServices& services);
void register_settings_routes(Router& router, EngineServices& services);
void register_graph_routes(Router& router, EngineServices& services);
void register_transfer_routes(Router& router, EngineServices& services);

}  // namespace vorlo::http
