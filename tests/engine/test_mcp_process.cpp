// `vorlo-core mcp` as a process: every input line, of any shape, size or depth, gets its
// JSON-RPC reply (or none, for notifications and replies) and the server keeps serving.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "mcp_process.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

std::string nested(std::size_t levels, char open, char close, const std::string& inner) {
  return std::string(levels, open) + inner + std::string(levels, close);
}

std::string deep_object(std::size_t levels) {
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) out += R"({"a":)";
  return out + "1" + std::string(levels, '}');
}

// None means no reply line. Error expects an error with code. Result expects a result. ToolError
// expects a result with isError true. Batch expects one array of entries errors, each carrying
// code.
struct Expect {
  enum Kind { None, Error, Result, ToolError, Batch } kind;
  int code = 0;       // Error: the JSON-RPC code; Batch: the code of every entry
  // Stays null when the request's id could not be used, as for invalid ids and unparsed lines;
  // aggregate order is kind, code, id, entries.
  json id = nullptr;  // the id the reply carries
  std::size_t entries = 0;
};

struct Case {
  const char* name;
  std::string line;
  Expect expect;
};

// A tools/call request. Faults in arguments come back as a tool result with isError, not as a
// protocol error.
std::string call_line(const json& id, const std::string& tool, const json& arguments) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "tools/call"},
              {"params", {{"name", tool}, {"arguments", arguments}}}}
      .dump();
}

// The codes are the JSON-RPC 2.0 ones: -32700 for text that does not parse, -32600 for an invalid
// request, -32602 for invalid params. Notifications and replies get nothing back. The largest
// 64-bit id must be echoed exactly. A 17 MiB line over the size limit gets -32600 with a null id.
std::vector<Case> bad_messages() {
  // 100000 levels, far past the 64 the engine reads.
  constexpr std::size_t kDeep = 100000;
  return {
      {"jsonrpc a number", R"({"jsonrpc":2,"id":1,"method":"ping"})", {Expect::Error, -32600, 1}},
      {"jsonrpc null in a batch",
       R"([{"jsonrpc":null,"id":2,"method":"ping"}])",
       {Expect::Batch, -32600, nullptr, 1}},
      {"id nested 100,000 levels",
       R"({"jsonrpc":"2.0","id":)" + nested(kDeep, '[', ']', "1") + R"(,"method":"ping"})",
       {Expect::Error, -32600}},
      {"params nested 100,000 levels",
       R"({"jsonrpc":"2.0","id":3,"method":"ping","params":)" + deep_object(kDeep) + "}",
       {Expect::Error, -32600}},
      {"batch nested 100,000 levels", nested(kDeep, '[', ']', ""), {Expect::Error, -32600}},
      {"id an object",
       R"({"jsonrpc":"2.0","id":{"x":1},"method":"ping"})",
       {Expect::Error, -32600}},
      {"id a fraction", R"({"jsonrpc":"2.0","id":-1.5,"method":"ping"})", {Expect::Error, -32600}},
      {"id a boolean", R"({"jsonrpc":"2.0","id":true,"method":"ping"})", {Expect::Error, -32600}},
      {"method a number", R"({"jsonrpc":"2.0","id":4,"method":7})", {Expect::Error, -32600, 4}},
      {"neither method nor result", R"({"jsonrpc":"2.0","id":5})", {Expect::Error, -32600, 5}},
      {"a reply to us", R"({"jsonrpc":"2.0","id":6,"result":{}})", {Expect::None}},
      {"a notification with odd params",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":{"x":[]}}})",
       {Expect::None}},
      {"a notification with params not an object",
       R"({"jsonrpc":"2.0","method":"notifications/initialized","params":5})",
       {Expect::None}},
      {"params a number",
       R"({"jsonrpc":"2.0","id":7,"method":"ping","params":7})",
       {Expect::Error, -32602, 7}},
      {"protocolVersion a number",
       R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{"protocolVersion":20250618}})",
       {Expect::Error, -32602, 8}},
      {"protocolVersion an object",
       R"({"jsonrpc":"2.0","id":9,"method":"initialize","params":{"protocolVersion":{}}})",
       {Expect::Error, -32602, 9}},
      {"clientInfo name a number",
       R"({"jsonrpc":"2.0","id":10,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":5}}})",
       {Expect::Result, 0, 10}},
      {"tool name a number",
       R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":5}})",
       {Expect::Error, -32602, 11}},
      {"tool argument of the wrong type",
       call_line(12, "memory_store", {{"content", {{"x", 1}}}, {"type", "note"}}),
       {Expect::ToolError, 0, 12}},
      {"limit not a number",
       call_line(13, "memory_search", {{"query", "x"}, {"limit", "ten"}}),
       {Expect::ToolError, 0, 13}},
      {"plan phases of the wrong shape",
       call_line(14, "plan_create", {{"goal", "g"}, {"phases", 3}}),
       {Expect::ToolError, 0, 14}},
      {"largest id",
       R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
       {Expect::Result, 0, json(18446744073709551615ull)}},
      {"not json", "{oops", {Expect::Error, -32700}},
      {"not UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":15,\"method\":\"\xff\"}", {Expect::Error, -32700}},
      {"null", "null", {Expect::Error, -32600}},
      {"empty batch", "[]", {Expect::Error, -32600}},
      {"batch of non-requests", R"([1,"a",null])", {Expect::Batch, -32600, nullptr, 3}},
      {"a line over the size limit",
       R"({"jsonrpc":"2.0","id":16,"method":"ping","params":{"pad":")" +
           std::string(17 << 20, 'x') + "\"}}",
       {Expect::Error, -32600}},
  };
}

void check_reply(const Case& c, const std::vector<json>& replies) {
  SCOPED_TRACE(c.name);
  const Expect& e = c.expect;
  if (e.kind == Expect::None) {
    // The message is built only on failure, which means replies is not empty there, so front() is
    // valid.
    EXPECT_TRUE(replies.empty()) << replies.front().dump();
    return;
  }
  // A batch reply counts as a single line holding an array.
  ASSERT_EQ(replies.size(), 1u);
  const json& r = replies.front();
  if (e.kind == Expect::Batch) {
    ASSERT_TRUE(r.is_array()) << r.dump();
    ASSERT_EQ(r.size(), e.entries);
    for (const auto& entry : r) EXPECT_EQ(entry["error"]["code"], e.code) << entry.dump();
    return;
  }
  // Replies can be huge, so only their first 200 characters are printed.
  ASSERT_TRUE(r.is_object()) << r.dump().substr(0, 200);
  EXPECT_EQ(r["jsonrpc"], "2.0");
  EXPECT_EQ(r["id"], e.id);
  if (e.kind == Expect::Error) {
    EXPECT_EQ(r["error"]["code"], e.code) << r.dump();
    EXPECT_TRUE(r["error"]["message"].is_string());
  } else if (e.kind == Expect::ToolError) {
    EXPECT_EQ(r["result"]["isError"], true) << r.dump();
  } else {
    EXPECT_TRUE(r.contains("result")) << r.dump();
  }
}

// A case's replies are all lines read before the marker ping's reply, which only works if the
// server answers lines in order.
TEST(McpProcess, AnswersEveryBadMessageAndKeepsServing) {
  TempDir home;
  McpProcess mcp(home.path());
  ASSERT_TRUE(mcp.initialize().contains("result"));
  int n = 0;
  for (const auto& c : bad_messages()) {
    // send fails once the server has stopped reading, which means it died on the case.
    ASSERT_TRUE(mcp.send(c.line)) << c.name << ": the server stopped reading";
    // A ping after each case: every line before its reply belongs to the case.
    const std::string marker = "after-" + std::to_string(++n);
    ASSERT_TRUE(mcp.send(json{{"jsonrpc", "2.0"}, {"id", marker}, {"method", "ping"}}.dump()));
    std::vector<json> replies;
    for (;;) {
      auto line = mcp.read_line();
      ASSERT_TRUE(line) << c.name << ": the server ended";
      // Parsing without exceptions lets a malformed line fail the assert instead of throwing.
      json r = json::parse(*line, nullptr, false);
      ASSERT_FALSE(r.is_discarded()) << c.name << ": " << line->substr(0, 200);
      // The is_object check comes first because batch replies are arrays, and value() needs an
      // object.
      if (r.is_object() && r.value("id", json()) == marker) break;
      replies.push_back(std::move(r));
    }
    check_reply(c, replies);
  }
  // After every bad case, the server must still end with exit status 0.
  EXPECT_EQ(mcp.finish(), 0);
}

}  // namespace
}  // namespace vorlo::testing
