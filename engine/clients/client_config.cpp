#include "clients/client_config.h"

#include <algorithm>

#include "clients/atomic_file.h"

namespace vorlo::clients {
namespace fs = std::filesystem;
namespace {

struct Parsed {
  bool exists = false;
  bool valid = false;
  ojson root = ojson::object();
};

// Comments are accepted, as VS Code and Cursor write them; an empty file counts as empty.
Parsed parse_config(const fs::path& file) {
  Parsed p;
  auto text = read_file(file);
  if (!text) return p;
  p.exists = text->exists;
  if (!text->exists || text->text.find_first_not_of(" \t\r\n") == std::string::npos) {
    p.valid = true;
    return p;
  }
  ojson root = ojson::parse(text->text, nullptr, false, true);
  if (root.is_discarded() || !root.is_object()) return p;
  p.valid = true;
  p.root = std::move(root);
  return p;
}

const ojson* vorlo_entry(const Parsed& p, const ClientSpec& assistant) {
  auto servers = p.root.find(assistant.servers_key);
  if (servers == p.root.end() || !servers->is_object()) return nullptr;
  auto entry = servers->find(kServerName);
  return entry != servers->end() && entry->is_object() ? &*entry : nullptr;
}

bool points_here(const ojson& entry, const ClientSpec& assistant, const ClientSetup& setup) {
  ojson want = local_entry(assistant, setup);
  return ojson(entry.value("command", "")) == want["command"] &&
         entry.value("args", ojson()) == want["args"] && entry.contains("env") &&
         entry["env"].is_object() &&
         ojson(entry["env"].value("VORLO_HOME", "")) == want["env"]["VORLO_HOME"];
}

std::string shown_path(const fs::path& p) { return p.string(); }

}  // namespace

const std::vector<ClientSpec>& client_specs() {
  static const std::vector<ClientSpec> specs = {
      {"claude-desktop",
       "Claude Desktop",
       ".config/Claude/claude_desktop_config.json",
       "mcpServers",
       false,
       false,
       {".config/Claude"}},
      {"claude-code",
       "Claude Code",
       ".claude.json",
       "mcpServers",
       false,
       true,
       {".claude.json", ".claude"}},
      {"cursor", "Cursor", ".cursor/mcp.json", "mcpServers", false, true, {".cursor"}},
      {"vscode", "VS Code", ".config/Code/User/mcp.json", "servers", true, true, {".config/Code"}},
  };
  return specs;
}

const ClientSpec* find_client(const std::string& id) {
  auto it = std::ranges::find(client_specs(), id, &ClientSpec::id);
  return it == client_specs().end() ? nullptr : &*it;
}

ojson local_entry(const ClientSpec& assistant, const ClientSetup& setup) {
  ojson entry = ojson::object();
  if (assistant.stdio_type) entry["type"] = "stdio";
  entry["command"] = setup.exe.string();
  entry["args"] = ojson::array({"mcp"});
  entry["env"] = {{"VORLO_HOME", setup.data_dir.string()}};
  return entry;
}

ojson cloud_entry(const ClientSpec& assistant, const ClientSetup& setup) {
  ojson entry = ojson::object();
  if (assistant.id != "cursor") entry["type"] = "http";
  entry["url"] = setup.cloud_mcp_url;
  return entry;
}

nlohmann::json client_record(const ClientSpec& assistant, const ClientSetup& setup, bool cloud) {
  const fs::path file = setup.home / assistant.config;
  const Parsed parsed = parse_config(file);
  const ojson* entry = parsed.valid ? vorlo_entry(parsed, assistant) : nullptr;
  std::error_code ec;
  const bool present =
      parsed.exists || std::ranges::any_of(assistant.installed, [&](const auto& rel) {
        return fs::exists(setup.home / rel, ec);
      });
  const bool use_cloud = cloud && assistant.cloud && !setup.cloud_mcp_url.empty();
  ojson snippet = {
      {assistant.servers_key,
       {{kServerName, use_cloud ? cloud_entry(assistant, setup) : local_entry(assistant, setup)}}}};
  nlohmann::json record = {{"id", assistant.id},
                           {"label", assistant.label},
                           {"config_path", shown_path(file)},
                           {"present", present},
                           {"connected", entry != nullptr && points_here(*entry, assistant, setup)},
                           {"snippet", snippet.dump(2)}};
  if (cloud && entry) {
    if (entry->contains("url"))
      record["target"] = "cloud";
    else if (entry->contains("command"))
      record["target"] = "local";
  }
  return record;
}

std::expected<void, ConnectError> connect_client(const ClientSpec& assistant,
                                                 const ClientSetup& setup, bool cloud) {
  if (cloud && !assistant.cloud)
    return std::unexpected(
        ConnectError{ConnectError::NotSupported, assistant.label +
                                                     " se branche sur le compte depuis ses propres "
                                                     "réglages (connecteur personnalisé)."});
  if (cloud && setup.cloud_mcp_url.empty())
    return std::unexpected(ConnectError{
        ConnectError::NotSupported, "aucun serveur Vorlo Cloud n'est configuré (VORLO_CLOUD_URL)"});
  const fs::path file = setup.home / assistant.config;
  Parsed parsed = parse_config(file);
  if (!parsed.valid)
    return std::unexpected(ConnectError{
        ConnectError::Unparsable, "le fichier " + shown_path(file) +
                                      " n'est pas du JSON lisible : il n'a pas été modifié. "
                                      "Corrigez-le ou ajoutez l'entrée « vorlo » à la main."});
  ojson& servers = parsed.root[assistant.servers_key];
  if (servers.is_null()) servers = ojson::object();
  if (!servers.is_object())
    return std::unexpected(ConnectError{
        ConnectError::Unparsable, "dans " + shown_path(file) + ", « " + assistant.servers_key +
                                      " » n'est pas un objet : le fichier n'a pas été modifié."});
  servers[kServerName] = cloud ? cloud_entry(assistant, setup) : local_entry(assistant, setup);
  if (auto ok = replace_file(file, parsed.root.dump(2) + "\n"); !ok)
    return std::unexpected(
        ConnectError{ConnectError::WriteFailed, "configuration non écrite : " + ok.error()});
  return {};
}

}  // namespace vorlo::clients
