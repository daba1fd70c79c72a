/*
 * Decides from each request header, before any body, whether it is answered at once or routed.
 * admit checks in a fixed order: the loopback Host, whether the target lies under /api or /cloud
 * (outside them only /health is served), OPTIONS preflights, then the bearer token. add_cors
 * separately adds the CORS headers to replies for listed origins.
 */
#include "http/request_gate.h"

#include <optional>

#include "http/access.h"

namespace vorlo::http {
namespace {

namespace bhttp = boost::beast::http;

constexpr const char* kAllowMethods = "GET, POST, DELETE, OPTIONS";
constexpr const char* kAllowHeaders = "authorization, content-type";
constexpr const char* kMaxAge = "600";

// The tree and the path below it of a raw target, without the query.
std::optional<RouteTarget> split_tree(std::string_view target) {
  // The query is dropped first; "/api/memory/list?limit=5" gives {"api", "/memory/list"}, "/api"
  // alone gives path "/", and "/apix" matches no tree.
  std::string_view path = target.substr(0, target.find('?'));
  for (std::string_view tree : {"api", "cloud"}) {
    std::string prefix = "/" + std::string(tree);
    if (path == prefix || path.starts_with(prefix + "/")) {
      std::string rest(path.substr(prefix.size()));
      return RouteTarget{std::string(tree), rest.empty() ? "/" : rest};
    }
  }
  return std::nullopt;
}

}  // namespace

RequestGate::RequestGate(std::string token, std::vector<std::string> allowed_origins)
    : token_(std::move(token)), allowed_origins_(std::move(allowed_origins)) {}

bool RequestGate::allowed(std::string_view origin) const {
  // An empty origin is refused before the list is searched, so it is never allowed.
  if (origin.empty()) return false;
  for (const auto& o : allowed_origins_)
    if (o == origin) return true;
  return false;
}

void RequestGate::add_cors(std::string_view origin, bhttp::fields& reply) const {
  if (!allowed(origin)) return;
  reply.insert("Access-Control-Allow-Origin", origin);
  reply.insert("Access-Control-Allow-Headers", kAllowHeaders);
  reply.insert("Access-Control-Allow-Methods", kAllowMethods);
  reply.insert("Vary", "Origin");
}

Admission RequestGate::admit(const bhttp::request_header<>& head) const {
  // The Host check comes first, so 404s and /health are refused too when the Host is not loopback
  // with this port.
  if (!is_loopback_host(head[bhttp::field::host], port_)) {
    return failure_response({403, "Hôte refusé : le moteur ne répond qu'à 127.0.0.1."});
  }
  const std::string_view target = head.target();
  const std::string_view method = head.method_string();
  auto route = split_tree(target);
  if (!route) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/health" && (method == "GET" || method == "HEAD")) {
      // With no readiness check set, /health answers 200.
      if (ready_ && !ready_())
        return json_response(503, {{"status", "unavailable"},
                                   {"detail", "La base de souvenirs n'est plus à sa place."}});
      return json_response(200, {{"status", "ok"}});
    }
    return status_response(404);
  }
  // Preflights are answered before the token check, as browsers send them without an Authorization
  // header.
  if (method == "OPTIONS") {
    if (!allowed(head[bhttp::field::origin])) return failure_response({403, "Origine refusée."});
    Response preflight(bhttp::status::no_content, 11);
    preflight.insert("Access-Control-Max-Age", kMaxAge);
    // The private-network grant is added only when the preflight asks for it.
    if (head.count("Access-Control-Request-Private-Network") > 0) {
      preflight.insert("Access-Control-Allow-Private-Network", "true");
    }
    return preflight;
  }
  if (!bearer_matches(head[bhttp::field::authorization], token_)) {
    // 401 and 423 under /cloud mean a lapsed cloud session to the page: not this.
    return failure_response(
        {route->tree == "cloud" ? 403 : 401, "Jeton local absent ou invalide."});
  }
  return *route;
}

}  // namespace vorlo::http
