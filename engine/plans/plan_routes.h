#pragma once
// GET /plans, GET /plans/{id}, POST /plans/{id}/decision.
#include "http/router.h"
#include "http/services.h"

namespace vorlo::plans {

void register_plan_routes(http::Router& router, http::EngineServices& services);

}  // namespace vorlo::plans
