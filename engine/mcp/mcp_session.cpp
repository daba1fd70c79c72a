/*
 * Speaks JSON-RPC 2.0 for one MCP session, one input line at a time. handle_line guards
 * answer_line, which parses the line, splits batches and hands each message to handle_message.
 * handle_message checks the envelope, runs dispatch for the method, and wraps the result or error
 * with the request's id. dispatch answers initialize, ping, notifications, the tool list and empty
 * resource and prompt lists, and sends tools/call to call_tool. call_tool finds the tool by name
 * and turns its outcome into MCP text content. The client name learned at initialize stays in
 * caller_ and reaches every later tool call.
 */
#include "mcp/mcp_session.h"

#include <algorithm>
#include <expected>

#include "core/json_read.h"
#include "core/log.h"

namespace vorlo::mcp {
namespace {

// JSON-RPC 2.0 error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;

std::unexpected<RpcFailure> rpc_fail(int code, std::string message) {
  return std::unexpected(RpcFailure{code, std::move(message)});
}

// Builds the error envelope. For example, id 3 with kMethodNotFound gives
// {"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":…}}.
json error_reply(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Tool outcomes travel as successful JSON-RPC results. A failure is marked only by "isError": true
// inside the result.
json text_result(const std::string& text, bool is_error) {
  json result = {{"content", json::array({{{"type", "text"}, {"text", text}}})}};
  if (is_error) result["isError"] = true;
  return result;
}

// Null, fractional numbers, booleans, arrays and objects are not valid ids, so 1.5 is refused.
bool valid_id(const json& id) { return id.is_string() || id.is_number_integer(); }

// The id a reply may carry: the request's when it is a valid one, else null (never an echo of
// an arbitrary value).
json reply_id(const json& message) {
  // Looked up without any other check, so even a malformed message's error reply can carry its id
  // when that id is valid.
  auto id = message.find("id");
  return id != message.end() && valid_id(*id) ? *id : json();
}

}  // namespace

McpSession::McpSession(std::string server_version, std::vector<Tool> tools,
                       std::string instructions)
    : server_version_(std::move(server_version)),
      tools_(std::move(tools)),
      instructions_(std::move(instructions)) {}

std::optional<std::string> McpSession::handle_line(std::string_view line) {
  // Whatever throws ends this message only.
  try {
    return answer_line(line);
  } catch (...) {
    core::log_line("mcp : erreur interne : " + core::current_exception_text());
  }
  // Reached only when answer_line threw. The client still gets one error line, with a null id,
  // because the request could not be identified.
  return error_reply(nullptr, kInternalError, "Internal error").dump();
}

std::optional<std::string> McpSession::answer_line(std::string_view line) {
  // A line of only spaces, tabs or carriage returns gets no reply at all.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  auto read = core::read_json(line);
  // Too-deep nesting is reported as an invalid request, not as a parse error, since the text
  // itself was well-formed.
  if (!read && read.error() == core::JsonFault::TooDeep)
    return error_reply(nullptr, kInvalidRequest,
                       "Invalid request: nested deeper than " +
                           std::to_string(core::kMaxJsonDepth) + " levels")
        .dump();
  if (!read) return error_reply(nullptr, kParseError, "Parse error").dump();
  const json message = std::move(*read);
  if (message.is_array()) {
    if (message.empty()) return error_reply(nullptr, kInvalidRequest, "Empty batch").dump();
    json replies = json::array();
    // Notifications in a batch add nothing to the replies. A batch made only of notifications
    // writes no line.
    for (const auto& item : message)
      if (auto reply = handle_message(item)) replies.push_back(std::move(*reply));
    if (replies.empty()) return std::nullopt;
    // The `replace` handler stops invalid UTF-8 in a string from making dump throw; such bytes are
    // replaced instead.
    return replies.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  auto reply = handle_message(message);
  if (!reply) return std::nullopt;
  return reply->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> McpSession::handle_message(const json& message) {
  if (!message.is_object()) return error_reply(nullptr, kInvalidRequest, "Invalid request");
  const json id = reply_id(message);
  auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0")
    return error_reply(id, kInvalidRequest, "Invalid request: jsonrpc must be \"2.0\"");
  auto method = message.find("method");
  if (method == message.end()) {
    // A reply to a request of ours (we send none) needs no answer.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return error_reply(id, kInvalidRequest, "Invalid request: no method");
  }
  if (!method->is_string())
    return error_reply(id, kInvalidRequest, "Invalid request: method must be a string");
  // A notification is judged by the absence of the "id" key. A present but invalid id, such as
  // null or 1.5, is an error answered with a null id.
  const bool notification = !message.contains("id");
  if (!notification && id.is_null())
    return error_reply(nullptr, kInvalidRequest, "Invalid request id");
  // Missing or null params become an empty object. Non-object params are silently dropped when the
  // message is a notification.
  json params = message.value("params", json::object());
  if (params.is_null()) params = json::object();
  if (!params.is_object()) {
    if (notification) return std::nullopt;
    return error_reply(id, kInvalidParams, "params must be an object");
  }
  RpcResult result = rpc_fail(kInternalError, "Internal error");
  try {
    result = dispatch(method->get<std::string>(), params);
  } catch (...) {
    // Nothing in dispatch throws by design; a failure such as memory exhaustion still ends
    // this request only.
    core::log_line("mcp : erreur interne : " + core::current_exception_text());
    result = rpc_fail(kInternalError, "Internal error: " + core::current_exception_text());
  }
  // dispatch still ran for a notification, for example notifications/initialized, but its result
  // is never sent.
  if (notification) return std::nullopt;
  if (!result) return error_reply(id, result.error().code, result.error().message);
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(*result)}};
}

std::string McpSession::oversized_line_reply() {
  // kMaxLineBytes >> 20 turns 16 << 20 bytes into the 16 shown in the message.
  return error_reply(nullptr, kInvalidRequest,
                     "Invalid request: a message is at most " +
                         std::to_string(kMaxLineBytes >> 20) + " MiB")
      .dump();
}

RpcResult McpSession::dispatch(const std::string& method, const json& params) {
  if (method == "initialize") {
    auto version = params.find("protocolVersion");
    if (version != params.end() && !version->is_string())
      return rpc_fail(kInvalidParams, "protocolVersion must be a string");
    // An absent version becomes "", which is not in the list, so the newest one is offered.
    // "2024-11-05" is echoed back, while an unknown one gets kProtocolVersions.front().
    const std::string asked = version != params.end() ? version->get<std::string>() : "";
    const bool known = std::ranges::find(kProtocolVersions, asked) != kProtocolVersions.end();
    // The client name changes only for a non-empty string. Otherwise caller_ keeps "assistant" or
    // the name from an earlier initialize.
    if (auto info = params.find("clientInfo"); info != params.end() && info->is_object()) {
      auto name = info->find("name");
      if (name != info->end() && name->is_string() && !name->get_ref<const std::string&>().empty())
        caller_.client_name = name->get<std::string>();
    }
    json result = {
        {"protocolVersion", known ? asked : kProtocolVersions.front()},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "vorlo"}, {"version", server_version_}}},
    };
    if (!instructions_.empty()) result["instructions"] = instructions_;
    return result;
  }
  if (method == "ping") return json::object();
  // Every notifications/ method succeeds with an empty object. handle_message discards it because
  // such messages carry no id.
  if (method.starts_with("notifications/")) return json::object();
  if (method == "tools/list") {
    json tools = json::array();
    for (const auto& tool : tools_)
      tools.push_back({{"name", tool.name},
                       {"description", tool.description},
                       {"inputSchema", tool.input_schema}});
    return json{{"tools", std::move(tools)}};
  }
  if (method == "tools/call") return call_tool(params);
  if (method == "resources/list") return json{{"resources", json::array()}};
  if (method == "prompts/list") return json{{"prompts", json::array()}};
  return rpc_fail(kMethodNotFound, "Method not found: " + method);
}

RpcResult McpSession::call_tool(const json& params) {
  if (!params.contains("name") || !params["name"].is_string())
    return rpc_fail(kInvalidParams, "tools/call needs the name of a tool");
  const std::string name = params["name"].get<std::string>();
  auto tool = std::ranges::find(tools_, name, &Tool::name);
  // An unknown tool is a tool error the assistant can read, not a JSON-RPC error.
  if (tool == tools_.end()) return text_result("Unknown tool: " + name, true);
  json args = params.value("arguments", json::object());
  if (args.is_null()) args = json::object();
  if (!args.is_object())
    return text_result("The arguments of " + name + " must be an object.", true);
  try {
    // A tool that throws is caught here, so the session goes on serving later calls.
    auto outcome = tool->call(args, caller_);
    if (!outcome) return text_result(outcome.error(), true);
    return text_result(*outcome, false);
  } catch (...) {
    // A tool that meets a value of a shape it did not check: tell the assistant, keep serving.
    core::log_line("mcp : " + name + " : " + core::current_exception_text());
    return text_result(name + " failed: " + core::current_exception_text(), true);
  }
}

}  // namespace vorlo::mcp
