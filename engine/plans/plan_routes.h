#pragma once
// GET /plans, GET /plans/{id}, POST /plans/{id}/decision.
#include "http/router.h"
#include "store/store.h"

namespace vorlo::plans {

void register_plan_routes(http::Router& router, store::Store& store);

}  // namespace vorlo::plans
