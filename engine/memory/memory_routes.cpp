// /memory/* (list, search, smart-store, delete, stats) and /projects.
#include "memory/memory_routes.h"

#include "http/handler_util.h"
#include "memory/new_memory.h"
#include "store/memories.h"
#include "store/search_memories.h"

namespace vorlo::memory {

using namespace http::route_names;

namespace {

namespace memories = store::memories;

// These caps bound the `limit` of `/memory/list` (a query value) and of `/memory/search` (a body
// field).
constexpr int64_t kMaxListLimit = 10000;
constexpr int64_t kMaxSearchLimit = 1000;

// Converts the memories in order with `store::to_json`. An empty list gives an empty JSON array,
// never null.
nlohmann::json records(const std::vector<store::Memory>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& m : list) out.push_back(store::to_json(m));
  return out;
}

}  // namespace

// Every handler captures `store` by reference and opens its own connection per request. A failed
// step leaves through `TRY` with that step's error.
void register_memory_routes(Router& router, store::Store& store) {
  router.get("/projects", [&store](const Request&) -> Outcome<> {
    auto db = TRY(connection(store));
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : TRY(from_store(memories::projects(*db))))
      out.push_back({{"name", p.name}, {"count", p.count}});
    return nlohmann::json{{"projects", out}};
  });

  router.get("/memory/stats", [&store](const Request&) -> Outcome<> {
    auto db = TRY(connection(store));
    // `total` and `archived` come from `counts`, and `projects` is the number of entries
    // `projects` lists. These are two separate reads.
    auto c = TRY(from_store(memories::counts(*db)));
    auto p = TRY(from_store(memories::projects(*db)));
    return nlohmann::json{{"total", c.total}, {"archived", c.archived}, {"projects", p.size()}};
  });

  router.get("/memory/list", [&store](const Request& req) -> Outcome<> {
    // `limit` defaults to 100 and is bounded 0 to `kMaxListLimit` by `query_integer`, then
    // narrowed to `int`.
    auto limit = TRY(fields::query_integer(req, "limit", 100, 0, kMaxListLimit));
    auto db = TRY(connection(store));
    memories::ListQuery q{static_cast<int>(limit), req.query("project").value_or(""), false};
    return nlohmann::json{{"memories", records(TRY(from_store(memories::list(*db, q))))}};
  });

  router.post("/memory/search", [&store](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto text = TRY(fields::string(body, "query"));
    auto project = TRY(fields::optional_string(body, "project"));
    // A missing or null `limit` means 20. A given one must be an integer from 1 to
    // `kMaxSearchLimit`, so 0 is refused here though `/memory/list` accepts it.
    int64_t limit = 20;
    if (body.contains("limit") && !body["limit"].is_null())
      limit = TRY(fields::integer(body, "limit", 1, kMaxSearchLimit));
    auto db = TRY(connection(store));
    memories::SearchQuery q{text, project.value_or(""), static_cast<int>(limit)};
    return nlohmann::json{{"memories", records(TRY(from_store(memories::search(*db, q))))}};
  });

  router.post("/memory/smart-store", [&store](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto db = TRY(connection(store));
    // The smart-store names are used, so tags come from `extra_tags` and the project from
    // `force_project`.
    auto saved = memory::save_new_memory(*db, body, memory::kSmartStoreFields);
    if (!saved) {
      // A refusal becomes a 400 with its already localized text. A store failure becomes an
      // internal error.
      if (saved.error().kind == memory::SaveFailure::refused)
        return bad_request(saved.error().text);
      return internal(saved.error().text);
    }
    return nlohmann::json{{"memory", store::to_json(*saved)}};
  });

  router.del("/memory/{id}", [&store](const Request& req) -> Outcome<> {
    auto db = TRY(connection(store));
    // `remove` yields false when no memory has that id. The not-found text is built in French,
    // with no-break spaces inside the guillemets, whatever the UI language.
    if (!TRY(from_store(memories::remove(*db, req.params.at(0)))))
      return not_found("Souvenir introuvable : «\u00a0" + req.params[0] + "\u00a0».");
    return nlohmann::json{{"deleted", req.params[0]}};
  });
}

}  // namespace vorlo::memory
