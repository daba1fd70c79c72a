#include "http/request_gate.h"

#include <optional>

#include "http/access.h"

namespace vorlo::http {
namespace {

constexpr const char* kAllowMethods = "GET, POST, DELETE, OPTIONS";
constexpr const char* kAllowHeaders = "authorization, content-type";
constexpr const char* kMaxAge = "600";

// The tree and the path below it of a raw target, without the query.
std::optional<RouteTarget> split_tree(std::string_view target) {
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
  if (origin.empty()) return false;
  for (const auto& o : allowed_origins_)
    if (o == origin) return true;
  return false;
}

void RequestGate::add_cors(std::string_view origin, WireReply& reply) const {
  if (!allowed(origin)) return;
  reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  reply.headers.emplace_back("Access-Control-Allow-Headers", kAllowHeaders);
  reply.headers.emplace_back("Access-Control-Allow-Methods", kAllowMethods);
  reply.headers.emplace_back("Vary", "Origin");
}

Admission RequestGate::admit(const RequestHead& head) const {
  if (!is_loopback_host(head.host, port_)) {
    return failure_reply({403, "Hôte refusé : le moteur ne répond qu'à 127.0.0.1."});
  }
  auto route = split_tree(head.target);
  if (!route) {
    std::string_view path = head.target.substr(0, head.target.find('?'));
    if (path == "/health" && (head.method == "GET" || head.method == "HEAD")) {
      if (ready_ && !ready_())
        return json_reply(503, {{"status", "unavailable"},
                                {"detail", "La base de souvenirs n'est plus à sa place."}});
      return json_reply(200, {{"status", "ok"}});
    }
    return status_reply(404);
  }
  if (head.method == "OPTIONS") {
    if (!allowed(head.origin)) return failure_reply({403, "Origine refusée."});
    WireReply preflight;
    preflight.status = 204;
    preflight.content_type.clear();
    preflight.headers.emplace_back("Access-Control-Max-Age", kMaxAge);
    if (head.asks_private_network) {
      preflight.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
    }
    return preflight;
  }
  if (!bearer_matches(head.authorization, token_)) {
    // 401 and 423 under /cloud mean a lapsed cloud session to the page: not this.
    return failure_reply({route->tree == "cloud" ? 403 : 401, "Jeton local absent ou invalide."});
  }
  return *route;
}

}  // namespace vorlo::http
