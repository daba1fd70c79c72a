/*
 * Runs an httplib server on a free loopback port, with two sign-in routes giving fixed answers and
 * one handler for every other GET, POST and DELETE path. That handler records each request under
 * the mutex, refuses any request with no bearer token or a revoked one, and otherwise echoes the
 * path with an empty memory list. Tests read the record with seen(), revoke tokens with revoke(),
 * and call expire_next_sign_in() before a login to get a past expiry. The destructor stops the
 * server, then joins its thread.
 */
#pragma once
// A small cloud service for the tests, on a free loopback port in a thread of its own.
// Accounts: alice (password only), bob (then an e-mail code), carol (authenticator code).
// Every password is "pw"; the e-mail code is "123456", the authenticator code "654321".
#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeCloud {
 public:
  struct Seen {
    std::string method, target, authorization, body;
  };

  FakeCloud() {
    using nlohmann::json;
    server_.Post("/account/login", [this](const httplib::Request& req, httplib::Response& res) {
      json b = json::parse(req.body);
      const std::string user = b["username"], totp = b.value("totp_code", "");
      // The password is checked first, so a wrong one gives 401 for every account.
      if (b["password"] != "pw" || (user != "alice" && user != "bob" && user != "carol"))
        return reply(res, 401, {{"detail", "Invalid credentials"}});
      // Bob always gets the same pending id, whatever code was sent.
      if (user == "bob")
        return reply(res, 200, {{"status", "otp_required"}, {"pending_id", "p-bob"}});
      if (user == "carol" && totp.empty()) return reply(res, 200, {{"status", "totp_required"}});
      if (user == "carol" && totp != "654321")
        return reply(res, 400, {{"detail", "Code 2FA invalide."}});
      signed_in(res, user);
    });
    server_.Post("/account/verify-otp",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   json b = json::parse(req.body);
                   if (b["pending_id"] != "p-bob")
                     return reply(res, 400, {{"detail", "no_pending_login"}});
                   if (b["code"] != "123456")
                     return reply(res, 400, {{"detail", "Code incorrect."}});
                   signed_in(res, "bob");
                 });
    auto any = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      // The request is recorded before the token check, so refused requests also count in seen().
      seen_.push_back({req.method, req.target, req.get_header_value("Authorization"), req.body});
      const std::string auth = req.get_header_value("Authorization");
      // substr(7) drops "Bearer ", so revoke("tok-alice") matches the header of alice's session.
      if (!auth.starts_with("Bearer ") || revoked_.contains(auth.substr(7)))
        return reply(res, 401, {{"detail", "session_expired"}});
      reply(res, 200, {{"path", req.path}, {"memories", json::array()}});
    };
    // httplib tries handlers in registration order, so the two sign-in routes above keep their own
    // handlers.
    server_.Get(".*", any);
    server_.Post(".*", any);
    server_.Delete(".*", any);
    // Binding here, before the thread starts listening, makes url() valid as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeCloud() {
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void revoke(const std::string& token) {
    std::lock_guard lock(mu_);
    revoked_.insert(token);
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  // Nothing clears the flag, so every later sign-in also gets the past expiry.
  void expire_next_sign_in() { expired_ = true; }

 private:
  void reply(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }
  void signed_in(httplib::Response& res, const std::string& user) {
    reply(res, 200,
          {{"status", "signed_in"},
           {"token", "tok-" + user},
           {"username", user},
           {"plan", user == "alice" ? "pro" : "free"},
           {"expires_at", expired_ ? "2000-01-01T00:00:00.000Z" : "2999-01-01T00:00:00.000Z"},
           {"vault_setup", user == "bob"}});
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::set<std::string> revoked_;
  std::vector<Seen> seen_;
  bool expired_ = false;
};
