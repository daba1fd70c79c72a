#pragma once
// The assistants whose MCP configuration the engine writes: where each keeps it, whether it is
// installed, whether it already points at this memory, and the connect itself, which adds or
// replaces only the server entry "vorlo" and keeps the rest of the file's text as it stands.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/result.h"
#include "clients/jsonc_document.h"

namespace vorlo::clients {

using ojson = nlohmann::ordered_json;

struct ClientConfig {
  std::string id;
  std::string label;
  std::string config;                  // below the home folder
  std::string servers_key;             // the top-level key holding the servers
  Dialect dialect = Dialect::Json;     // Jsonc: comments and trailing commas are read
  bool stdio_type = false;             // entries carry "type": "stdio" (VS Code)
  bool cloud = false;                  // can be pointed at the account's MCP server by file
  std::vector<std::string> installed;  // below the home folder: any of them means installed
};

const std::vector<ClientConfig>& client_configs();
const ClientConfig* find_client(const std::string& id);

inline constexpr const char* kServerName = "vorlo";

struct ClientSetup {
  std::filesystem::path home;
  std::filesystem::path exe;       // absolute path of vorlo-core
  std::filesystem::path data_dir;  // VORLO_HOME of the entry
  std::string cloud_mcp_url;       // empty: no cloud configured
};

ojson local_entry(const ClientConfig& assistant, const ClientSetup& setup);
ojson cloud_entry(const ClientConfig& assistant, const ClientSetup& setup);

// The record the dashboard lists; with cloud, `target` says where the entry points now.
nlohmann::json client_record(const ClientConfig& assistant, const ClientSetup& setup, bool cloud);

// Why a connect failed: a file that cannot be read or take the entry (left untouched), a target
// the assistant does not take, or a write that failed.
enum class ConnectFault { Unparsable, NotSupported, WriteFailed };
using ConnectError = Error<ConnectFault>;

// Writes only the "vorlo" entry into the assistant's file, and nothing when it is already there.
Result<void, ConnectError> connect_client(const ClientConfig& assistant, const ClientSetup& setup,
                                          bool cloud);

}  // namespace vorlo::clients
