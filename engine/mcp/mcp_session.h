#pragma once
// One MCP conversation over JSON-RPC 2.0: version negotiation, the tool list and tool calls.
// Transport-free: it takes one parsed line and returns the reply line, if any.
#include <cstddef>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::mcp {

using json = nlohmann::json;

// The versions this server speaks, newest first; the first is answered when the client asks for
// one we do not know.
inline const std::vector<std::string> kProtocolVersions = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                           "2024-11-05", "2024-10-07"};

// Who is calling: the actor written into plan events and the label of activity events.
struct Caller {
  std::string client_name;  // clientInfo.name of the initialize request, or "assistant"
  std::string actor() const { return "ai:" + client_name; }
};

// A tool answers with its text, or fails with a text the assistant reads (an MCP tool error).
struct Tool {
  std::string name;
  std::string description;
  json input_schema;
  std::function<Result<std::string>(const json& args, const Caller& caller)> call;
};

// A JSON-RPC error: its code and message.
struct RpcFailure {
  int code;
  std::string message;
};
using RpcResult = Result<json, RpcFailure>;

// What one message may hold: arrays and objects nest at most core::kMaxJsonDepth levels, and one
// line is at most this long (its reply is an error).
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

class McpSession {
 public:
  McpSession(std::string server_version, std::vector<Tool> tools, std::string instructions = {});

  // Handles one line of input; returns the line to write back (without the newline), if any.
  std::optional<std::string> handle_line(std::string_view line);

  // The reply to a line longer than kMaxLineBytes (which is not read into memory).
  static std::string oversized_line_reply();

  const Caller& caller() const { return caller_; }

 private:
  std::optional<std::string> answer_line(std::string_view line);
  std::optional<json> handle_message(const json& message);
  RpcResult dispatch(const std::string& method, const json& params);
  RpcResult call_tool(const json& params);

  std::string server_version_;
  std::vector<Tool> tools_;
  std::string instructions_;
  Caller caller_{"assistant"};
};

}  // namespace vorlo::mcp
