// /memory/graph and /graph/activity.
#include "http/handler_util.h"
#include "http/route_modules.h"
#include "memory/graph.h"
#include "store/activity.h"

namespace vorlo::http {

void register_graph_routes(Router& router, EngineServices& services) {
  router.get("/memory/graph", [&services](const Request& req) -> Outcome<> {
    // limit defaults to 500 and must lie between 0 and memory::kMaxGraphNodes; it is read before a
    // store connection is taken, so a bad value fails without waiting for one.
    auto limit = TRY(fields::query_integer(req, "limit", 500, 0, memory::kMaxGraphNodes));
    auto db = TRY(connection(services));
    memory::GraphQuery q{static_cast<int>(limit), req.query("project").value_or("")};
    Reply reply;
    // Set as raw, the store's text goes out unchanged under the reply's content type rather than
    // being serialised again as JSON.
    reply.raw = TRY(from_store(memory::graph_reply(*db, q)));
    return reply;
  });

  router.get("/graph/activity", [&services](const Request& req) -> Outcome<> {
    auto db = TRY(connection(services));
    auto page = TRY(from_store(store::activity::after(*db, req.query("after"))));
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : page.events) events.push_back({{"ids", e.ids}, {"kind", e.kind}});
    return nlohmann::json{{"events", events}, {"last", page.last}};
  });
}

}  // namespace vorlo::http
