// Text that is not valid UTF-8, in a request or in a stored row: every reply is still JSON in
// valid UTF-8, the bad bytes shown as U+FFFD, and the engine goes on serving.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/utf8.h"
#include "engine_fixture.h"
#include "store/store.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

// The encoded replacement mark, spliced into the expected texts wherever the request or the row
// held bytes that are not UTF-8.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The helpers are static because they use only the suite's shared engine_ and home_. Since one
// engine serves every case, each case also checks that it still answers.
class BadText : public SuiteEngine<BadText> {
 protected:
  // The request is built by hand with request_text and sent with exchange, so the target's bytes,
  // raw ones included, reach the engine as written. An empty optional means no reply came back.
  static std::optional<RawReply> send(const std::string& method, const std::string& target,
                                      const std::string& body = "") {
    std::string lines = "Authorization: Bearer " + engine_->token() + "\r\n";
    // Content-Type is sent only with a body, so body-less GET and DELETE requests go out without
    // it.
    if (!body.empty()) lines += "Content-Type: application/json\r\n";
    return exchange(engine_->port(), request_text(method, target, lines, body));
  }
  // This runs after every case, so a request that ended the engine is pinned to the case that sent
  // it rather than to a later one.
  static void expect_still_serving() {
    auto health = exchange(engine_->port(), request_text("GET", "/health"));
    ASSERT_TRUE(health) << "the engine has ended";
    EXPECT_EQ(health->status, 200);
  }
  // Sets text columns of one row to bytes that are not UTF-8, as an outside tool could.
  static void spoil_row(const std::string& id) {
    // The engine's own connection, so the search index's triggers find their tokenizer.
    auto db = store::Db::open(home_->path() / store::kStoreFileName);
    ASSERT_TRUE(db) << db.error();
    // The id is spliced straight into the SQL text; it comes from the engine's own save reply.
    // created_at keeps its value with extra bytes appended.
    const std::string sql =
        "UPDATE memories SET content = CAST(X'616C70686120FF20627261766F' AS TEXT),"
        " project = CAST(X'6563686FC3' AS TEXT), tags = CAST(X'5B2264656C7461FE225D' AS TEXT),"
        " created_at = created_at || CAST(X'ED' AS TEXT) WHERE id = '" +
        id + "'";
    auto spoiled = db->exec(sql);
    ASSERT_TRUE(spoiled) << spoiled.error();
    // Exactly one row must change, so the replies below show this spoiled row and not an untouched
    // one.
    EXPECT_EQ(sqlite3_changes(db->handle()), 1);
  }
};

// The body as JSON; parsing also checks that it is valid UTF-8.
nlohmann::json json_body(const RawReply& reply) {
  EXPECT_TRUE(utf8::is_valid(reply.body)) << reply.body;
  // The non-throwing parse yields a discarded value on failure, so a body that is not JSON fails
  // only this case instead of throwing out of the test.
  auto body = nlohmann::json::parse(reply.body, nullptr, false);
  EXPECT_FALSE(body.is_discarded()) << reply.body;
  return body;
}

// Each target puts bytes that are not UTF-8 where the engine echoes them in its refusal detail.
// The detail must show one mark per invalid part, so %ff%fe gives two.
TEST_F(BadText, RequestTextEchoedInARefusalIsRepaired) {
  struct Case {
    const char* name;
    const char* method;
    std::string target;
    int status;
    std::string detail;  // empty: not checked
  };
  const Case cases[] = {
      {"memory id", "DELETE", "/api/memory/%ff%fe", 404,
       std::string("Souvenir introuvable : «\u00a0") + kReplacement + kReplacement + "\u00a0»."},
      {"assistant id", "POST", "/api/clients/%ff/connect", 404,
       std::string("assistant inconnu : ") + kReplacement},
      {"cut sequence", "POST", "/api/clients/%C3/connect", 404,
       std::string("assistant inconnu : ") + kReplacement},
      {"raw byte in an unknown path", "GET", "/api/\xFF", 404,
       std::string("Chemin inconnu : /") + kReplacement},
      {"plan id", "GET", "/api/plans/%ff", 404, ""},
      {"plan decision", "POST", "/api/plans/%ed%a0%80/decision", 400, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = send(c.method, c.target);
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(reply->status, c.status);
    auto body = json_body(*reply);
    ASSERT_TRUE(body["detail"].is_string());
    // Only cases with a set detail compare its text; the plan cases check just the status and that
    // detail is a string.
    if (!c.detail.empty()) {
      EXPECT_EQ(body["detail"], c.detail);
    }
    expect_still_serving();
  }
}

// One memory is saved through the API, and its row is then rewritten outside the engine. Every
// read route that shows it must give valid UTF-8 JSON with the marks in place of the bad bytes.
TEST_F(BadText, StoredTextIsRepairedInEveryReply) {
  auto saved =
      send("POST", "/api/memory/smart-store",
           R"({"content": "alpha bravo", "extra_tags": ["delta"], "force_project": "echo"})");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200);
  // The id comes from the save reply, so spoil_row rewrites exactly this memory.
  const std::string id = json_body(*saved)["memory"]["id"];
  spoil_row(id);

  const std::string content = std::string("alpha ") + kReplacement + " bravo";
  const std::string project = std::string("echo") + kReplacement;
  const std::string tag = std::string("delta") + kReplacement;
  struct Case {
    const char* name;
    const char* method;
    const char* target;
    const char* body;
  };
  const Case cases[] = {
      {"list", "GET", "/api/memory/list", ""},
      {"search", "POST", "/api/memory/search", R"({"query": "bravo"})"},
      {"graph", "GET", "/api/memory/graph", ""},
      {"export", "GET", "/api/memory/export", ""},
      {"projects", "GET", "/api/projects", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = send(c.method, c.target, c.body);
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(reply->status, 200);
    json_body(*reply);
    // The projects reply carries project names and counts but no content or tags, so only the
    // project text is looked for in it.
    if (std::string_view(c.name) != "projects") {
      EXPECT_NE(reply->body.find(content), std::string::npos) << reply->body;
      EXPECT_NE(reply->body.find(tag), std::string::npos) << reply->body;
    }
    EXPECT_NE(reply->body.find(project), std::string::npos) << reply->body;
    expect_still_serving();
  }
}

}  // namespace
}  // namespace vorlo::testing
