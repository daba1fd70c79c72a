#include "mcp/mcp_session.h"

#include <algorithm>

namespace vorlo::mcp {
namespace {

// JSON-RPC 2.0 error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;

struct RpcError {
  int code;
  std::string message;
};

json error_reply(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json text_result(const std::string& text, bool is_error) {
  json result = {{"content", json::array({{{"type", "text"}, {"text", text}}})}};
  if (is_error) result["isError"] = true;
  return result;
}

bool valid_id(const json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

McpSession::McpSession(std::string server_version, std::vector<Tool> tools,
                       std::string instructions)
    : server_version_(std::move(server_version)),
      tools_(std::move(tools)),
      instructions_(std::move(instructions)) {}

std::optional<std::string> McpSession::handle_line(std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  json message = json::parse(line, nullptr, false);
  if (message.is_discarded()) return error_reply(nullptr, kParseError, "Parse error").dump();
  if (message.is_array()) {
    if (message.empty()) return error_reply(nullptr, kInvalidRequest, "Empty batch").dump();
    json replies = json::array();
    for (const auto& item : message)
      if (auto reply = handle_message(item)) replies.push_back(std::move(*reply));
    if (replies.empty()) return std::nullopt;
    return replies.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  auto reply = handle_message(message);
  if (!reply) return std::nullopt;
  return reply->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> McpSession::handle_message(const json& message) {
  if (!message.is_object() || message.value("jsonrpc", "") != "2.0")
    return error_reply(message.is_object() && message.contains("id") ? message["id"] : json(),
                       kInvalidRequest, "Invalid request");
  // Replies to requests of ours (we send none) and notifications need no answer.
  if (!message.contains("method")) return std::nullopt;
  if (!message["method"].is_string())
    return error_reply(nullptr, kInvalidRequest, "Invalid request");
  const bool notification = !message.contains("id");
  if (!notification && !valid_id(message["id"]))
    return error_reply(nullptr, kInvalidRequest, "Invalid request id");
  json params = message.value("params", json::object());
  if (params.is_null()) params = json::object();
  if (!params.is_object()) {
    if (notification) return std::nullopt;
    return error_reply(message["id"], kInvalidParams, "params must be an object");
  }
  try {
    json result = dispatch(message["method"].get<std::string>(), params);
    if (notification) return std::nullopt;
    return json{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", std::move(result)}};
  } catch (const RpcError& e) {
    if (notification) return std::nullopt;
    return error_reply(message["id"], e.code, e.message);
  } catch (const std::exception& e) {
    if (notification) return std::nullopt;
    return error_reply(message["id"], kInternalError, e.what());
  }
}

json McpSession::dispatch(const std::string& method, const json& params) {
  if (method == "initialize") {
    const std::string asked = params.value("protocolVersion", "");
    const bool known = std::ranges::find(kProtocolVersions, asked) != kProtocolVersions.end();
    if (params.contains("clientInfo") && params["clientInfo"].is_object()) {
      const std::string name = params["clientInfo"].value("name", "");
      if (!name.empty()) caller_.client_name = name;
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
  if (method.starts_with("notifications/")) return json::object();
  if (method == "tools/list") {
    json tools = json::array();
    for (const auto& tool : tools_)
      tools.push_back({{"name", tool.name},
                       {"description", tool.description},
                       {"inputSchema", tool.input_schema}});
    return {{"tools", std::move(tools)}};
  }
  if (method == "tools/call") return call_tool(params);
  if (method == "resources/list") return {{"resources", json::array()}};
  if (method == "prompts/list") return {{"prompts", json::array()}};
  throw RpcError{kMethodNotFound, "Method not found: " + method};
}

json McpSession::call_tool(const json& params) {
  if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
    throw RpcError{kInvalidParams, "tools/call needs the name of a tool"};
  const std::string name = params["name"].get<std::string>();
  auto tool = std::ranges::find(tools_, name, &Tool::name);
  if (tool == tools_.end()) return text_result("Unknown tool: " + name, true);
  json args = params.value("arguments", json::object());
  if (args.is_null()) args = json::object();
  if (!args.is_object())
    return text_result("The arguments of " + name + " must be an object.", true);
  try {
    auto outcome = tool->call(args, caller_);
    if (!outcome) return text_result(outcome.error(), true);
    return text_result(*outcome, false);
  } catch (const std::exception& e) {
    // A wrong argument type surfaces as a JSON type error: tell the assistant, keep serving.
    return text_result(name + " failed: " + e.what(), true);
  }
}

}  // namespace vorlo::mcp
