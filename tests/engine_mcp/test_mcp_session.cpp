// The JSON-RPC side of the MCP server: negotiation, listing, calls and malformed input.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mcp/mcp_session.h"

namespace vorlo::mcp {
namespace {

// Builds a fresh session with one tool, echo. Echo refuses a call without `text` and otherwise
// prefixes the text with the calling client's name, so a test can see which client identity
// reached the tool.
McpSession session() {
  std::vector<Tool> tools = {
      {"echo",
       "Says its text back.",
       {{"type", "object"}},
       [](const json& a, const Caller& c) -> Result<std::string> {
         // A `fail` result like this one comes back as a tool result with isError, not as a
         // JSON-RPC error, as the refusal case below expects.
         if (!a.contains("text")) return fail("`text` is required.");
         // `get<std::string>` throws when `text` is not a string, and the wrong-type case below
         // expects the session to turn that into a tool error containing "echo failed".
         return c.client_name + ": " + a["text"].get<std::string>();
       }},
  };
  return McpSession("1.0", std::move(tools));
}

// Sends one message as a single serialized line. When there is no reply, as for a notification or
// a blank line, the result is a null json, so lookups on it give null.
json call(McpSession& s, const json& message) {
  auto reply = s.handle_line(message.dump());
  return reply ? json::parse(*reply) : json();
}

// Wraps a method in a JSON-RPC 2.0 request. The id defaults to 1 and may also be a string, as the
// tools/call test shows with "a".
json request(const std::string& method, json params = json::object(), json id = 1) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

TEST(McpSession, NegotiatesTheProtocolVersion) {
  struct Case {
    const char* asked;
    const char* answered;
  };
  // The three known versions are echoed back. The unknown "1999-01-01" is answered with
  // "2025-11-25" instead.
  const Case cases[] = {{"2025-11-25", "2025-11-25"},
                        {"2025-06-18", "2025-06-18"},
                        {"2024-11-05", "2024-11-05"},
                        {"1999-01-01", "2025-11-25"}};
  for (const auto& c : cases) {
    // Each case gets a new session, so one negotiation cannot carry over into the next.
    auto s = session();
    json r =
        call(s, request("initialize", {{"protocolVersion", c.asked},
                                       {"capabilities", json::object()},
                                       {"clientInfo", {{"name", "claude"}, {"version", "1"}}}}));
    EXPECT_EQ(r["result"]["protocolVersion"], c.answered) << c.asked;
    EXPECT_EQ(r["result"]["serverInfo"]["name"], "vorlo");
    EXPECT_TRUE(r["result"]["capabilities"].contains("tools"));
  }
}

TEST(McpSession, CallsToolsAsTheInitializedClient) {
  auto s = session();
  // The clientInfo name given here becomes the caller's client_name, which the echo result below
  // shows as its prefix.
  call(s, request("initialize",
                  {{"protocolVersion", "2025-11-25"}, {"clientInfo", {{"name", "cursor"}}}}));
  // A notification has no id, so handle_line must return no reply at all.
  EXPECT_FALSE(s.handle_line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));

  json list = call(s, request("tools/list"));
  ASSERT_EQ(list["result"]["tools"].size(), 1u);
  // The tool's input schema is listed exactly as it was given to the session.
  EXPECT_EQ(list["result"]["tools"][0]["inputSchema"], json({{"type", "object"}}));

  json ok =
      call(s, request("tools/call", {{"name", "echo"}, {"arguments", {{"text", "hi"}}}}, "a"));
  EXPECT_EQ(ok["id"], "a");
  EXPECT_EQ(ok["result"]["content"][0]["text"], "cursor: hi");
  // A successful call leaves isError out entirely rather than setting it to false.
  EXPECT_FALSE(ok["result"].contains("isError"));
}

TEST(McpSession, FailuresAreAnswersNeverCrashes) {
  struct Case {
    const char* name;
    std::string line;
    int rpc_error;     // 0: a tool error result
    const char* text;  // part of the tool error text
  };
  // Protocol faults map to the standard JSON-RPC codes: parse error, invalid request, unknown
  // method and bad params. Anything wrong inside a tools/call, even an unknown tool name, is
  // instead a result with isError and explanatory text.
  const Case cases[] = {
      {"not json", "{oops", -32700, ""},
      {"not json-rpc", R"({"id":1,"method":"ping"})", -32600, ""},
      {"unknown method", request("resources/subscribe").dump(), -32601, ""},
      {"params not an object", request("tools/list", json::array({1})).dump(), -32602, ""},
      {"call without name", request("tools/call", {{"arguments", json::object()}}).dump(), -32602,
       ""},
      {"unknown tool", request("tools/call", {{"name", "nope"}}).dump(), 0, "Unknown tool"},
      {"tool refuses",
       request("tools/call", {{"name", "echo"}, {"arguments", json::object()}}).dump(), 0,
       "`text` is required."},
      {"argument of the wrong type",
       request("tools/call", {{"name", "echo"}, {"arguments", {{"text", 5}}}}).dump(), 0,
       "echo failed"},
      {"arguments not an object",
       request("tools/call", {{"name", "echo"}, {"arguments", json::array()}}).dump(), 0,
       "must be an object"},
  };
  for (const auto& c : cases) {
    // Each case runs on a new session that was never initialized, so each malformed line is judged
    // on its own.
    auto s = session();
    auto reply = s.handle_line(c.line);
    // Every line here, including unparsable text, must get some reply.
    ASSERT_TRUE(reply) << c.name;
    json r = json::parse(*reply);
    if (c.rpc_error) {
      EXPECT_EQ(r["error"]["code"], c.rpc_error) << c.name;
    } else {
      EXPECT_EQ(r["result"]["isError"], true) << c.name;
      // Only a fragment of the text is checked, so the wording around it may change.
      EXPECT_NE(r["result"]["content"][0]["text"].get<std::string>().find(c.text),
                std::string::npos)
          << c.name;
    }
  }
}

TEST(McpSession, AnswersABatchAndIgnoresBlankLines) {
  auto s = session();
  // A line of only spaces is not a parse error; it produces no reply.
  EXPECT_FALSE(s.handle_line("  "));
  // The middle entry is a notification, so the batch reply holds only the two ping answers, in
  // request order.
  json batch = json::array({request("ping", {}, 1),
                            {{"jsonrpc", "2.0"}, {"method", "notifications/x"}},
                            request("ping", {}, 2)});
  json r = json::parse(*s.handle_line(batch.dump()));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1]["id"], 2);
}

// A tool that throws anything ends that call only: an internal error, and the next line is
// answered.
TEST(McpSession, AThrowingToolIsAnInternalError) {
  // The handler throws either a non-exception value (42) or a std::runtime_error, so both kinds of
  // throw are exercised.
  std::vector<Tool> tools = {
      {"explode",
       "Throws what it is asked to.",
       {{"type", "object"}},
       [](const json& a, const Caller&) -> Result<std::string> {
         if (a.value("what", "") == "number") throw 42;
         throw std::runtime_error("panne voulue");
       }},
  };
  // One session is reused for both throws, so the ping after each throw shows the session still
  // answers.
  McpSession s("1.0", std::move(tools));
  for (const char* what : {"number", "exception"}) {
    SCOPED_TRACE(what);
    json r = call(s, request("tools/call", {{"name", "explode"}, {"arguments", {{"what", what}}}}));
    // Either report is accepted: a tool result with isError, or JSON-RPC internal error -32603.
    EXPECT_TRUE(r["result"]["isError"] == true || r["error"]["code"] == -32603) << r.dump();
    EXPECT_EQ(call(s, request("ping", {}, 7))["id"], 7);
  }
}

}  // namespace
}  // namespace vorlo::mcp
