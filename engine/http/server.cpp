#include "http/server.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "core/log.h"

namespace vorlo::http {

std::vector<std::string> allowed_origins_from_env() {
  std::vector<std::string> out = {kPageOrigin};
  const char* env = std::getenv("VORLO_ALLOWED_ORIGINS");
  if (!env) return out;
  std::string all = env;
  size_t i = 0;
  while (i <= all.size()) {
    size_t j = all.find(',', i);
    if (j == std::string::npos) j = all.size();
    auto item = all.substr(i, j - i);
    auto b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
    i = j + 1;
  }
  return out;
}

bool is_loopback_host(const std::string& host, int port) {
  for (const char* name : {"127.0.0.1", "localhost"}) {
    std::string n = name;
    if (host == n || host == n + ":" + std::to_string(port)) return true;
  }
  return false;
}

bool bearer_matches(const std::string& header, const std::string& token) {
  std::string expected = "Bearer " + token;
  if (token.empty() || header.size() != expected.size()) return false;
  return CRYPTO_memcmp(header.data(), expected.data(), expected.size()) == 0;
}

namespace {

constexpr const char* kAllowMethods = "GET, POST, DELETE, OPTIONS";
constexpr const char* kAllowHeaders = "authorization, content-type";
constexpr const char* kMaxAge = "600";
constexpr time_t kKeepAliveSec = 2;

void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void send_failure(httplib::Response& res, const Failure& f) {
  send_json(res, f.status, {{"detail", f.detail}});
}

// The tree ("api" or "cloud") of a raw target, and the path below it without the query.
bool split_tree(const std::string& target, std::string& tree, std::string& rest) {
  std::string path = target.substr(0, target.find('?'));
  for (const char* t : {"api", "cloud"}) {
    std::string prefix = std::string("/") + t;
    if (path == prefix || path.rfind(prefix + "/", 0) == 0) {
      tree = t;
      rest = path.substr(prefix.size());
      if (rest.empty()) rest = "/";
      return true;
    }
  }
  return false;
}

const char* default_detail(int status) {
  switch (status) {
    case 400:
      return "Requête invalide.";
    case 404:
      return "Chemin inconnu.";
    case 405:
      return "Méthode non prise en charge.";
    case 413:
      return "Requête trop volumineuse.";
    case 414:
      return "Adresse trop longue.";
    default:
      return status >= 500 ? "Erreur interne du moteur." : "Requête refusée.";
  }
}

}  // namespace

ApiServer::ApiServer(Router router, ServerConfig config, EngineServices& services)
    : router_(std::move(router)), config_(std::move(config)), services_(services) {
  install();
}

void ApiServer::install() {
  size_t threads = config_.threads;
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_.set_payload_max_length(config_.max_body_bytes);
  server_.set_keep_alive_timeout(kKeepAliveSec);

  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    bool allowed = false;
    for (const auto& o : config_.allowed_origins)
      allowed = allowed || (!origin.empty() && o == origin);
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    if (!is_loopback_host(req.get_header_value("Host"), port_)) {
      send_failure(res, {403, "Hôte refusé : le moteur ne répond qu'à 127.0.0.1."});
      return httplib::Server::HandlerResponse::Handled;
    }
    std::string tree, rest;
    bool api = split_tree(req.target, tree, rest);
    if (req.method == "OPTIONS" && api) {
      if (!allowed) {
        send_failure(res, {403, "Origine refusée."});
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("Access-Control-Allow-Methods", kAllowMethods);
      res.set_header("Access-Control-Allow-Headers", kAllowHeaders);
      res.set_header("Access-Control-Max-Age", kMaxAge);
      if (req.has_header("Access-Control-Request-Private-Network")) {
        res.set_header("Access-Control-Allow-Private-Network", "true");
      }
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (api && !bearer_matches(req.get_header_value("Authorization"), config_.token)) {
      // 401 and 423 under /cloud mean a lapsed cloud session to the page: not this.
      send_failure(res, {tree == "cloud" ? 403 : 401, "Jeton local absent ou invalide."});
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_.Get("/health", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, {{"status", "ok"}});
  });

  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.method = req.method;
    r.raw = &req;
    if (!split_tree(req.target, r.tree, r.path)) {
      send_failure(res, {404, "Chemin inconnu."});
      return;
    }
    auto out = router_.dispatch(r);
    if (!out) {
      send_failure(res, out.error());
      return;
    }
    res.status = out->status;
    if (out->raw)
      res.set_content(*out->raw, out->content_type);
    else
      res.set_content(out->body.dump(), "application/json");
  };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Delete(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Patch(".*", dispatch);

  server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) send_json(res, res.status, {{"detail", default_detail(res.status)}});
  });
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "exception";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        core::log_line("erreur interne : " + what);
        send_json(res, 500, {{"detail", "Erreur interne du moteur."}});
      });
}

fw::Result<int> ApiServer::bind(int port) {
  int bound = -1;
  if (port == 0)
    bound = server_.bind_to_any_port("127.0.0.1");
  else if (server_.bind_to_port("127.0.0.1", port))
    bound = port;
  if (bound <= 0) {
    return fw::fail("impossible d'écouter sur 127.0.0.1:" + std::to_string(port));
  }
  port_ = bound;
  services_.port = bound;
  return bound;
}

void ApiServer::listen() { server_.listen_after_bind(); }
void ApiServer::stop() { server_.stop(); }

}  // namespace vorlo::http
