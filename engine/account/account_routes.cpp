/*
 * Serves the account endpoints and forwards every /cloud request to the cloud service with the
 * signed-in session's token. One Account, shared by each registered handler, holds the cloud
 * client, the sign-in step waiting for its e-mail code and a cached copy of the stored session.
 * Sign-in runs login, then verify_otp when asked. A successful step saves the session and sets the
 * app mode to cloud. A token the cloud refuses, or one past its expiry, marks the session lapsed.
 */
#include "account/account_routes.h"

#include <cctype>
#include <memory>
#include <mutex>

#include "account/session.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/log.h"
#include "http/handler_util.h"
#include "store/settings.h"

namespace vorlo::account {
namespace {

using http::connection;
using http::Outcome;
using http::Reply;
using http::Request;
using json = nlohmann::json;
namespace settings = store::settings;

constexpr int kBadGateway = 502;
constexpr int kUnauthorized = 401;
constexpr int kLocked = 423;

std::unexpected<http::Failure> unreachable() {
  return http::failure(kBadGateway, kCloudUnreachable);
}

// The message of a refusal, as the page reads it: detail, error or message, else none.
std::string message_of(const json& j) {
  // A body that is not an object, or that has none of these keys as a non-empty string, gives ""
  // so the caller picks its own text.
  if (!j.is_object()) return "";
  for (const char* key : {"detail", "error", "message"})
    if (auto it = j.find(key); it != j.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  return "";
}

// A path for the cloud service: below the tree, with no "." or ".." segment (raw or encoded),
// so that a request cannot leave the service's own prefix.
bool plain_path(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 1;
  // Using <= lets a trailing slash give a last, empty segment, which passes.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    for (auto& c : segment) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lowercasing comes first, so both %2E and %2e are decoded; "/a/%2E%2e/b" has the segment ".."
    // and is refused.
    for (std::size_t at; (at = segment.find("%2e")) != std::string::npos;)
      segment.replace(at, 3, ".");
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// Lives as long as any registered handler or the returned account function still holds its
// shared_ptr.
struct Account {
  store::Store& store;
  CloudClient cloud;
  std::mutex mu;
  std::string pending_login;  // the cloud's reference of a sign-in waiting for its e-mail code

  // The session is read from the store once and then kept here: only this process changes it,
  // and the mode reply reads it while holding a store connection of its own.
  std::mutex cache_mu;
  bool loaded = false;
  std::optional<Session> cached;

  std::optional<Session> session() {
    std::lock_guard lock(cache_mu);
    if (!loaded) {
      auto db = connection(store);
      if (!db) return cached;  // not loaded: the next call tries again
      // When the store holds no session, loaded stays false and each later call reads the store
      // again until remember is called.
      if (auto s = load_session(*db)) {
        cached = *s;
        loaded = true;
      }
    }
    return cached;
  }

  // Sets only the cache; callers write the store first, so the two agree.
  void remember(std::optional<Session> s) {
    std::lock_guard lock(cache_mu);
    cached = std::move(s);
    loaded = true;
  }

  Outcome<> mode_reply() {
    json account = account_json(session(), core::now_iso());
    auto db = TRY(connection(store));
    return json{{"mode", settings::get_or(*db, settings::kAppMode, nullptr)}, {"account", account}};
  }

  // Turns the cloud's answer to a sign-in step into the page's sign-in reply.
  Outcome<> sign_in_reply(const CloudReply& reply, const std::string& asked_username) {
    json j = core::read_json_or_discarded(reply.body);
    // A reply outside 2xx keeps the cloud's status and shows its message, else "Erreur <status>":
    // a 403 with no message gives "Erreur 403".
    if (reply.status < 200 || reply.status > 299) {
      std::string message = message_of(j);
      return http::failure(reply.status,
                           message.empty() ? "Erreur " + std::to_string(reply.status) : message);
    }
    if (!j.is_object()) return unreachable();
    const std::string status = j.value("status", "");
    // The pending reference is kept here for verify_otp; the page gets only the status.
    if (status == "otp_required") {
      pending_login = j.value("pending_id", "");
      return json{{"status", "otp_required"}};
    }
    // Any other status is passed on as it is, and a missing one is read as totp_required.
    if (status != "signed_in") return json{{"status", status.empty() ? "totp_required" : status}};
    // The username that was asked for fills in when the cloud gives none; verify_otp passes an
    // empty one.
    Session s{j.value("token", ""), j.value("username", asked_username), j.value("plan", "free"),
              j.value("expires_at", ""), false};
    if (s.token.empty()) return unreachable();
    pending_login.clear();
    {
      auto db = TRY(connection(store));
      // The session and the mode are written in one write call; if either fails, the error goes
      // out through http::internal and the cache stays as it was.
      auto saved = db->write([&]() -> Result<void> {
        TRY(save_session(*db, s));
        return settings::set(*db, settings::kAppMode, "cloud");
      });
      if (!saved) return http::internal(saved.error());
    }
    remember(s);
    core::log_line("compte Vorlo Cloud connecté : " + s.username);
    return json{{"status", "signed_in"},
                {"vault_setup", j.value("vault_setup", false)},
                {"username", s.username},
                {"plan", s.plan}};
  }

  Outcome<> login(const Request& req) {
    auto body = TRY(req.object_body());
    auto username = TRY(http::fields::string(body, "username"));
    auto password = TRY(http::fields::string(body, "password"));
    auto totp = TRY(http::fields::optional_string(body, "totp_code"));
    // mu is held across the cloud call, so sign-in steps run one at a time and pending_login
    // belongs to the request that set it.
    std::lock_guard lock(mu);
    auto reply = cloud.send(
        "POST", "/account/login",
        json{{"username", username}, {"password", password}, {"totp_code", totp.value_or("")}}
            .dump(),
        "");
    if (!reply) return unreachable();
    return sign_in_reply(*reply, username);
  }

  Outcome<> verify_otp(const Request& req) {
    auto body = TRY(req.object_body());
    auto code = TRY(http::fields::string(body, "code"));
    // Only a JSON true turns remember on; a missing or any other value leaves it off.
    bool remember = body.contains("remember") && body["remember"] == true;
    std::lock_guard lock(mu);
    if (!cloud.configured()) return unreachable();
    // A signed-in reply clears the reference, so the same code cannot be sent again.
    if (pending_login.empty()) return http::bad_request("no_pending_login");
    auto reply = cloud.send(
        "POST", "/account/verify-otp",
        json{{"pending_id", pending_login}, {"code", code}, {"remember", remember}}.dump(), "");
    if (!reply) return unreachable();
    return sign_in_reply(*reply, "");
  }

  Outcome<> logout() {
    std::lock_guard lock(mu);
    auto s = session();
    // The cloud logout's result is ignored, so the local sign-out goes ahead even when the cloud
    // cannot be reached.
    if (s && !s->token.empty()) (void)cloud.send("POST", "/account/logout", "", s->token);
    pending_login.clear();
    {
      auto db = TRY(connection(store));
      auto done = db->write([&]() -> Result<void> {
        TRY(end_session(*db, false));
        return settings::set(*db, settings::kAppMode, "local");
      });
      if (!done) return http::internal(done.error());
    }
    // The cache keeps the rest of the session with an empty token that is not lapsed.
    if (s) {
      s->token.clear();
      s->lapsed = false;
      remember(s);
    }
    return mode_reply();
  }

  // Ends the stored session as lapsed, ignoring store errors, and caches it without a token, so
  // later forwards answer session_expired without calling the cloud.
  void lapse(Session s) {
    {
      if (auto db = connection(store)) (void)end_session(*db, true);
    }
    s.token.clear();
    s.lapsed = true;
    remember(std::move(s));
  }

  // Everything below /cloud: the same path on the cloud service, with the account's token.
  Outcome<> forward(const Request& req) {
    if (!plain_path(req.path)) return http::bad_request("Chemin refusé.");
    if (!cloud.configured()) return unreachable();
    auto s = session();
    if (!s || s->token.empty())
      return http::failure(kUnauthorized, s && s->lapsed ? "session_expired" : "not_signed_in");
    // An expired session is lapsed before any cloud call is made.
    if (!signed_in(*s, core::now_iso())) {
      lapse(*s);
      return http::failure(kUnauthorized, "session_expired");
    }
    std::string path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos) path += req.target.substr(q);
    auto reply = cloud.send(req.method, path, req.body, s->token);
    if (!reply) return unreachable();
    // A 401 or 423 from the cloud lapses the session, yet the cloud's reply still reaches the
    // page.
    if (reply->status == kUnauthorized || reply->status == kLocked) lapse(*s);
    Reply out;
    out.status = reply->status;
    out.raw = reply->body;
    // The body is passed through raw; a reply without a content type is labelled as JSON.
    out.content_type = reply->content_type.empty() ? "application/json" : reply->content_type;
    return out;
  }
};

}  // namespace

AccountState register_account_routes(http::Router& router, store::Store& store) {
  return register_account_routes(router, store, CloudClient(cloud_url_from_environment()));
}

AccountState register_account_routes(http::Router& router, store::Store& store, CloudClient cloud) {
  auto account = std::make_shared<Account>(store, std::move(cloud));
  router.post("/account/login", [account](const Request& r) { return account->login(r); });
  router.post("/account/verify-otp",
              [account](const Request& r) { return account->verify_otp(r); });
  router.post("/account/logout", [account](const Request&) { return account->logout(); });
  router.set_cloud_handler([account](const Request& r) { return account->forward(r); });
  // The returned function gives the account's JSON for the current session and time, read through
  // the same Account as the routes.
  return [account] { return account_json(account->session(), core::now_iso()); };
}

}  // namespace vorlo::account
