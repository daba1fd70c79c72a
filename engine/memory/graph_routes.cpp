// /memory/graph and /graph/activity.
#include "http/handler_util.h"
#include "memory/graph.h"
#include "memory/memory_routes.h"
#include "store/activity.h"

namespace vorlo::memory {

using namespace http::route_names;

// Both routes capture `store` by reference, so it must outlive the router. Each request opens its
// own connection.
void register_graph_routes(Router& router, store::Store& store) {
  router.get("/memory/graph", [&store](const Request& req) -> Outcome<> {
    // The `limit` query value is read by `query_integer` with 500 as its default and 0 to
    // `kMaxGraphNodes` as its bounds. It is narrowed to `int` only after that check.
    auto limit = TRY(fields::query_integer(req, "limit", 500, 0, memory::kMaxGraphNodes));
    auto db = TRY(connection(store));
    memory::GraphQuery q{static_cast<int>(limit), req.query("project").value_or("")};
    Reply reply;
    // The graph's reply is put in `raw` as `graph_reply` made it, rather than rebuilt here as a
    // JSON value.
    reply.raw = TRY(from_store(memory::graph_reply(*db, q)));
    return reply;
  });

  router.get("/graph/activity", [&store](const Request& req) -> Outcome<> {
    auto db = TRY(connection(store));
    auto page = TRY(from_store(store::activity::after(*db, req.query("after"))));
    nlohmann::json events = nlohmann::json::array();
    // Each activity event is cut down to its `ids` and `kind`. The page's `last` is sent beside
    // them.
    for (const auto& e : page.events) events.push_back({{"ids", e.ids}, {"kind", e.kind}});
    return nlohmann::json{{"events", events}, {"last", page.last}};
  });
}

}  // namespace vorlo::memory
