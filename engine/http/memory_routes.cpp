// /memory/* (list, search, smart-store, delete, stats) and /projects.
#include "base/utf8.h"
#include "http/handler_util.h"
#include "http/route_modules.h"
#include "memory/classify.h"
#include "memory/text.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/search_memories.h"

namespace vorlo::http {
namespace {

namespace memories = store::memories;
namespace settings = store::settings;

// Upper bounds for the limit of /memory/list and /memory/search; a search limit is further capped
// by the recall level's max_results.
constexpr int64_t kMaxListLimit = 10000;
constexpr int64_t kMaxSearchLimit = 1000;

// Each memory becomes store::to_json's object, in the order the store returned them.
nlohmann::json records(const std::vector<store::Memory>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& m : list) out.push_back(store::to_json(m));
  return out;
}

// A missing or null key gives an empty list; any other value must be an array of strings, else a
// 400 naming the key, e.g. ["a", 1] fails on its second element.
Outcome<std::vector<std::string>> string_list(const nlohmann::json& o, const char* key) {
  std::vector<std::string> out;
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return out;
  bool ok = it->is_array();
  if (ok)
    for (const auto& v : *it) ok = ok && v.is_string();
  // Every element is checked before any is copied, so a failure returns no partial list.
  if (!ok)
    return bad_request(std::string("Le champ « ") + key + " » doit être une liste de textes.");
  for (const auto& v : *it) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace

void register_memory_routes(Router& router, EngineServices& services) {
  router.get("/projects", [&services](const Request&) -> Outcome<> {
    // Each step returns its failure unchanged with std::unexpected, including the 503 when no
    // store connection frees up in time.
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto list = from_store(memories::projects(*db));
    if (!list) return std::unexpected(list.error());
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : *list) out.push_back({{"name", p.name}, {"count", p.count}});
    return nlohmann::json{{"projects", out}};
  });

  router.get("/memory/stats", [&services](const Request&) -> Outcome<> {
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto c = from_store(memories::counts(*db));
    if (!c) return std::unexpected(c.error());
    auto p = from_store(memories::projects(*db));
    if (!p) return std::unexpected(p.error());
    // "projects" here is only the number of known projects, not their names.
    return nlohmann::json{{"total", c->total}, {"archived", c->archived}, {"projects", p->size()}};
  });

  router.get("/memory/list", [&services](const Request& req) -> Outcome<> {
    // limit defaults to 100 and must lie between 0 and kMaxListLimit.
    auto limit = fields::query_integer(req, "limit", 100, 0, kMaxListLimit);
    if (!limit) return std::unexpected(limit.error());
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    memories::ListQuery q{static_cast<int>(*limit), req.query("project").value_or(""), false};
    auto list = from_store(memories::list(*db, q));
    if (!list) return std::unexpected(list.error());
    return nlohmann::json{{"memories", records(*list)}};
  });

  router.post("/memory/search", [&services](const Request& req) -> Outcome<> {
    auto body = req.object_body();
    if (!body) return std::unexpected(body.error());
    auto text = fields::string(*body, "query");
    if (!text) return std::unexpected(text.error());
    auto project = fields::optional_string(*body, "project");
    if (!project) return std::unexpected(project.error());
    int64_t limit = 20;
    // An absent or null limit keeps 20; any other value must be an integer from 1 to
    // kMaxSearchLimit.
    if (body->contains("limit") && !(*body)["limit"].is_null()) {
      auto l = fields::integer(*body, "limit", 1, kMaxSearchLimit);
      if (!l) return std::unexpected(l.error());
      limit = *l;
    }
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    const auto& level = settings::current_recall_level(*db);
    memories::SearchQuery q{*text, project->value_or(""),
                            static_cast<int>(std::min<int64_t>(limit, level.max_results))};
    auto found = from_store(memories::search(*db, q));
    if (!found) return std::unexpected(found.error());
    return nlohmann::json{
        {"memories", records(settings::bound_to_level(std::move(*found), level))}};
  });

  router.post("/memory/smart-store", [&services](const Request& req) -> Outcome<> {
    auto body = req.object_body();
    if (!body) return std::unexpected(body.error());
    auto content = fields::string(*body, "content");
    if (!content) return std::unexpected(content.error());
    auto type = fields::optional_string(*body, "type");
    if (!type) return std::unexpected(type.error());
    auto tags = string_list(*body, "extra_tags");
    if (!tags) return std::unexpected(tags.error());
    auto project = fields::optional_string(*body, "force_project");
    if (!project) return std::unexpected(project.error());

    // The content is trimmed before the checks below, so text of only white space is refused as
    // empty.
    memory::SortInput in{memory::trim(*content), type->value_or(""), *tags, *project, {}};
    if (in.content.empty()) return bad_request("Le souvenir est vide.");
    // The length is counted in UTF-8 characters through utf8::length, not in bytes.
    if (utf8::length(in.content) > memory::kMaxContentChars) {
      return bad_request("Le souvenir dépasse " + std::to_string(memory::kMaxContentChars) +
                         " caractères.");
    }
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto known = from_store(memories::projects(*db));
    if (!known) return std::unexpected(known.error());
    // The names of the projects already stored go into SortInput before sort_memory runs.
    for (const auto& p : *known) in.known_projects.push_back(p.name);
    auto sorted = memory::sort_memory(in);
    store::Memory m;
    m.content = in.content;
    // Type, project, tags and importance are taken from sort_memory's result, not straight from
    // the request; the content is the trimmed text.
    m.type = sorted.type;
    m.project = sorted.project;
    m.tags = sorted.tags;
    m.importance = sorted.importance;
    auto saved = from_store(memories::insert(*db, m));
    if (!saved) return std::unexpected(saved.error());
    (void)store::activity::record(*db, store::activity::kStore, {saved->id});
    return nlohmann::json{{"memory", store::to_json(*saved)}};
  });

  router.del("/memory/{id}", [&services](const Request& req) -> Outcome<> {
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    // params.at(0) is the {id} segment; a false result from remove means no memory had that id,
    // answered with 404.
    auto removed = from_store(memories::remove(*db, req.params.at(0)));
    if (!removed) return std::unexpected(removed.error());
    if (!*removed) return not_found("Souvenir introuvable : « " + req.params[0] + " ».");
    return nlohmann::json{{"deleted", req.params[0]}};
  });
}

}  // namespace vorlo::http
