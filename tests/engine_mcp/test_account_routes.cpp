// Signing in to the cloud account, the session's life, and the /cloud tree, against a fake
// cloud service.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "account/account_routes.h"
#include "app/app_routes.h"
#include "engine_fixture.h"
#include "fake_cloud.h"

namespace vorlo::account {
namespace {

using nlohmann::json;

// Both 300 ms limits go to every CloudClient here, so a request to a listener that never answers
// fails quickly.
constexpr CloudTimeouts kShort{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};

class Account : public ::testing::Test, public EngineFixture {
 protected:
  void SetUp() override { start(CloudClient(cloud.url(), kShort)); }
  // Replaces the router, dropping the routes from an earlier start, while the store stays the
  // same; the account state is shared with the app routes, which is how /app/mode reports the
  // account.
  void start(CloudClient client) {
    router = http::Router();
    auto account_state = register_account_routes(router, *store, std::move(client));
    app::register_app_routes(router, *store, account_state);
  }
  // The TOTP field is always sent, and it is empty unless a code is given.
  Answer login(const std::string& user, const std::string& password, const std::string& totp = "") {
    return call("POST", "/account/login",
                {{"username", user}, {"password", password}, {"totp_code", totp}});
  }
  json account() { return call("GET", "/app/mode").body["account"]; }

  FakeCloud cloud;
};

TEST_F(Account, SignInSteps) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, json>> steps;  // path, body; the last one is checked
    int status;
    const char* result;  // `status` of the reply, or the refusal's detail
  };
  // Each case's steps are posted in order and only the last answer is checked; in bob's cases,
  // verify-otp follows the login that left a code pending.
  const Case cases[] = {
      {"password",
       {{"/account/login", {{"username", "alice"}, {"password", "pw"}, {"totp_code", ""}}}},
       200,
       "signed_in"},
      {"wrong password",
       {{"/account/login", {{"username", "alice"}, {"password", "nope"}, {"totp_code", ""}}}},
       401,
       "Invalid credentials"},
      {"authenticator asked",
       {{"/account/login", {{"username", "carol"}, {"password", "pw"}, {"totp_code", ""}}}},
       200,
       "totp_required"},
      {"authenticator code",
       {{"/account/login", {{"username", "carol"}, {"password", "pw"}, {"totp_code", "654321"}}}},
       200,
       "signed_in"},
      {"wrong authenticator code",
       {{"/account/login", {{"username", "carol"}, {"password", "pw"}, {"totp_code", "000000"}}}},
       400,
       "Code 2FA invalide."},
      {"e-mail code asked",
       {{"/account/login", {{"username", "bob"}, {"password", "pw"}, {"totp_code", ""}}}},
       200,
       "otp_required"},
      {"e-mail code",
       {{"/account/login", {{"username", "bob"}, {"password", "pw"}, {"totp_code", ""}}},
        {"/account/verify-otp", {{"code", "123456"}, {"remember", true}}}},
       200,
       "signed_in"},
      {"wrong e-mail code",
       {{"/account/login", {{"username", "bob"}, {"password", "pw"}, {"totp_code", ""}}},
        {"/account/verify-otp", {{"code", "000000"}, {"remember", false}}}},
       400,
       "Code incorrect."},
      {"e-mail code without a sign-in",
       {{"/account/verify-otp", {{"code", "123456"}, {"remember", true}}}},
       400,
       "no_pending_login"},
  };
  // Each case gets a fresh router and client and ends with a logout, so nothing from a previous
  // case's sign-in carries into the next case.
  for (const auto& c : cases) {
    start(CloudClient(cloud.url(), kShort));
    Answer a;
    for (const auto& [path, body] : c.steps) a = call("POST", path, body);
    EXPECT_EQ(a.status, c.status) << c.name;
    // A 200 reply is checked by its status field and any other reply by its detail; for example,
    // the wrong password case gives 401 and "Invalid credentials".
    EXPECT_EQ(a.status == 200 ? a.body["status"] : a.body["detail"], c.result) << c.name;
    EXPECT_FALSE(a.body.contains("token")) << c.name << ": the token stays in the engine";
    // Only the signed-in cases should show the account as signed in and switch the mode to cloud.
    const bool in = std::string(c.result) == "signed_in";
    EXPECT_EQ(account()["signed_in"], in) << c.name;
    if (in) {
      EXPECT_EQ(call("GET", "/app/mode").body["mode"], "cloud") << c.name;
    }
    call("POST", "/account/logout");
  }
}

TEST_F(Account, SignedInSessionForwardsTheCloudTree) {
  ASSERT_EQ(login("alice", "pw").status, 200);
  EXPECT_EQ(
      account(),
      json({{"signed_in", true}, {"username", "alice"}, {"expired", false}, {"plan", "pro"}}));

  // This is sent under the cloud tree, so the fake sees the path below the tree, the query
  // unchanged, and the sign-in's token as a bearer header.
  Answer a = call("GET", "/memory/list?limit=5&project=Mon+projet", nullptr, "cloud");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body["path"], "/memory/list");
  auto seen = cloud.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/memory/list?limit=5&project=Mon+projet");
  EXPECT_EQ(seen[0].authorization, "Bearer tok-alice");

  // Nothing climbs out of the service's own paths.
  EXPECT_EQ(call("GET", "/memory/../admin", nullptr, "cloud").status, 400);
  EXPECT_EQ(call("GET", "/memory/%2E%2e/admin", nullptr, "cloud").status, 400);
  EXPECT_EQ(cloud.seen().size(), 1u);

  // The store holding the token is readable by its owner only.
  struct stat st {};
  // Only the owner's read and write bits may be set on the store file.
  ASSERT_EQ(::stat(vorlo::store::store_file(data.path()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Account, LapsedSessionAsksForANewSignIn) {
  ASSERT_EQ(login("alice", "pw").status, 200);
  // After the fake refuses the token, the engine keeps the username and plan but marks the session
  // as expired, and the mode stays cloud.
  cloud.revoke("tok-alice");
  EXPECT_EQ(call("GET", "/me", nullptr, "cloud").status, 401);
  EXPECT_EQ(
      account(),
      json({{"signed_in", false}, {"username", "alice"}, {"expired", true}, {"plan", "pro"}}));
  EXPECT_EQ(call("GET", "/app/mode").body["mode"], "cloud");
  // Nothing more goes to the cloud until the next sign-in.
  Answer again = call("GET", "/me", nullptr, "cloud");
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.body["detail"], "session_expired");
  // The second /me is answered by the engine itself, so the fake still holds only one request.
  EXPECT_EQ(cloud.seen().size(), 1u);
}

TEST_F(Account, SessionPastItsExpiryIsLapsed) {
  // The token comes back with a past expiry, so the engine refuses /me without contacting the fake
  // and reports the session as expired.
  cloud.expire_next_sign_in();
  ASSERT_EQ(login("alice", "pw").status, 200);
  EXPECT_EQ(call("GET", "/me", nullptr, "cloud").status, 401);
  EXPECT_TRUE(cloud.seen().empty());
  EXPECT_EQ(account()["expired"], true);
}

TEST_F(Account, SignOutForgetsTheTokenAndReturnsHome) {
  ASSERT_EQ(login("alice", "pw").status, 200);
  Answer out = call("POST", "/account/logout");
  // Logout returns the mode and the account together; the username and plan remain, with the
  // account neither signed in nor expired.
  EXPECT_EQ(out.body["mode"], "local");
  EXPECT_EQ(
      out.body["account"],
      json({{"signed_in", false}, {"username", "alice"}, {"expired", false}, {"plan", "pro"}}));
  // With no session, requests to the cloud tree are refused as not_signed_in.
  EXPECT_EQ(call("GET", "/me", nullptr, "cloud").body["detail"], "not_signed_in");
}

TEST_F(Account, UnreachableCloud) {
  // A port nobody listens on, and a listener that never answers.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port lets the system choose one, and getsockname then reads the chosen port back.
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string silent_url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  // This socket is bound and then closed, which leaves its port with no listener.
  int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in c{};
  c.sin_family = AF_INET;
  c.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&c), sizeof c), 0);
  len = sizeof c;
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&c), &len);
  const std::string closed_url = "http://127.0.0.1:" + std::to_string(ntohs(c.sin_port));
  ::close(closed);

  // Because a session is stored, the /me request below tries the cloud rather than answering
  // not_signed_in.
  ASSERT_EQ(login("alice", "pw").status, 200);  // the session stays in the store
  // An empty URL, a closed port and a silent listener must each end in a 502 with
  // cloud_unreachable.
  for (const std::string& url : {std::string(), closed_url, silent_url}) {
    start(CloudClient(url, kShort));
    Answer a = login("alice", "pw");
    EXPECT_EQ(a.status, 502) << url;
    EXPECT_EQ(a.body["detail"], "cloud_unreachable") << url;
    EXPECT_EQ(call("GET", "/me", nullptr, "cloud").body["detail"], "cloud_unreachable") << url;
  }
  ::close(silent);
}

}  // namespace
}  // namespace vorlo::account
