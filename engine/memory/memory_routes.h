#pragma once
// The memory module's routes: the records, their graph, and their export and import.
#include "http/router.h"
#include "store/store.h"

namespace vorlo::memory {

// /memory/* (list, search, smart-store, delete, stats) and /projects.
void register_memory_routes(http::Router& router, store::Store& store);
// /memory/graph and /graph/activity.
void register_graph_routes(http::Router& router, store::Store& store);
// /memory/export and /memory/import.
void register_transfer_routes(http::Router& router, store::Store& store);

}  // namespace vorlo::memory
