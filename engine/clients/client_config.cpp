/*
 * Describes each supported assistant's MCP configuration file and builds, checks and writes its
 * "vorlo" server entry. read_config reads and parses the file in the assistant's dialect, turning
 * any failure into a message saying the file was left unchanged; vorlo_entry then walks from the
 * root through the servers key to the current entry. client_record combines these into the
 * dashboard's view. connect_client has set_member edit the text and writes the result through
 * replace_file, so a backup of the user's file is kept.
 */
#include "clients/client_config.h"

#include <algorithm>
#include <optional>

#include "clients/backed_up_file.h"
#include "clients/jsonc_edit.h"

namespace vorlo::clients {
namespace fs = std::filesystem;
namespace {

// A missing file reads as an empty one.
struct Config {
  bool exists = false;
  JsoncDocument doc;
};

std::string shown_path(const fs::path& p) { return p.string(); }

Result<Config, std::string> read_config(const ClientConfig& assistant, const fs::path& file) {
  auto text = read_file(file);
  if (!text)
    return fail("le fichier " + shown_path(file) + " n'a pas pu être lu (" + text.error() +
                ") : il n'a pas été modifié.");
  // A missing file arrives as empty text with exists false, so the parser yields a document with
  // no value rather than a fault.
  auto doc = JsoncDocument::read(std::move(text->text), assistant.dialect);
  if (!doc)
    return fail("le fichier " + shown_path(file) + " n'est pas du JSON lisible (ligne " +
                std::to_string(doc.error().line) + ", colonne " +
                std::to_string(doc.error().column) + " : " + doc.error().reason +
                ") : il n'a pas été modifié. Corrigez-le ou ajoutez l'entrée «\u00a0vorlo\u00a0» à "
                "la main.");
  return Config{text->exists, std::move(*doc)};
}

// The entry as a reader of the file sees it: the last of repeated keys wins.
std::optional<ojson> vorlo_entry(const JsoncDocument& doc, const ClientConfig& assistant) {
  // A document with no value, a root that is not an object, or a servers key or entry that is not
  // an object all read as no entry.
  if (!doc.has_value() || doc.root().kind != Node::Kind::Object) return std::nullopt;
  const Member* servers = doc.root().find(assistant.servers_key);
  if (!servers || servers->value.kind != Node::Kind::Object) return std::nullopt;
  const Member* entry = servers->value.find(kServerName);
  if (!entry || entry->value.kind != Node::Kind::Object) return std::nullopt;
  return doc.to_json(entry->value);
}

ojson field(const ojson& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? ojson() : *it;
}

// Compared as values, so an entry of another shape reads as not connected.
bool points_here(const ojson& entry, const ClientConfig& assistant, const ClientSetup& setup) {
  // Only command, args and env.VORLO_HOME are compared, so extra keys such as type are ignored. A
  // missing key reads as null, which matches nothing the local entry sets, so a url-only cloud
  // entry reads as not connected.
  const ojson want = local_entry(assistant, setup);
  const ojson env = field(entry, "env");
  return field(entry, "command") == want["command"] && field(entry, "args") == want["args"] &&
         env.is_object() && field(env, "VORLO_HOME") == want["env"]["VORLO_HOME"];
}

}  // namespace

const std::vector<ClientConfig>& client_configs() {
  // Fields by position: id, label, config path, servers key, dialect, stdio_type, cloud, installed
  // paths. The dashboard lists assistants in this order.
  static const std::vector<ClientConfig> configs = {
      {"claude-desktop",
       "Claude Desktop",
       ".config/Claude/claude_desktop_config.json",
       "mcpServers",
       Dialect::Json,
       false,
       false,
       {".config/Claude"}},
      {"claude-code",
       "Claude Code",
       ".claude.json",
       "mcpServers",
       Dialect::Json,
       false,
       true,
       {".claude.json", ".claude"}},
      {"cursor",
       "Cursor",
       ".cursor/mcp.json",
       "mcpServers",
       Dialect::Jsonc,
       false,
       true,
       {".cursor"}},
      {"vscode",
       "VS Code",
       ".config/Code/User/mcp.json",
       "servers",
       Dialect::Jsonc,
       true,
       true,
       {".config/Code"}},
  };
  return configs;
}

const ClientConfig* find_client(const std::string& id) {
  auto it = std::ranges::find(client_configs(), id, &ClientConfig::id);
  return it == client_configs().end() ? nullptr : &*it;
}

ojson local_entry(const ClientConfig& assistant, const ClientSetup& setup) {
  ojson entry = ojson::object();
  // ordered_json keeps insertion order, so the written entry reads type, command, args, env.
  if (assistant.stdio_type) entry["type"] = "stdio";
  entry["command"] = setup.exe.string();
  entry["args"] = ojson::array({"mcp"});
  entry["env"] = {{"VORLO_HOME", setup.data_dir.string()}};
  return entry;
}

ojson cloud_entry(const ClientConfig& assistant, const ClientSetup& setup) {
  ojson entry = ojson::object();
  // Cursor's entry carries only the url; every other assistant also gets type http.
  if (assistant.id != "cursor") entry["type"] = "http";
  entry["url"] = setup.cloud_mcp_url;
  return entry;
}

nlohmann::json client_record(const ClientConfig& assistant, const ClientSetup& setup, bool cloud) {
  const fs::path file = setup.home / assistant.config;
  const auto config = read_config(assistant, file);
  const std::optional<ojson> entry = config ? vorlo_entry(config->doc, assistant) : std::nullopt;
  std::error_code ec;
  // An assistant counts as present when its configuration file exists or any installed path does;
  // a path whose check fails reads as absent.
  const bool present =
      (config && config->exists) || std::ranges::any_of(assistant.installed, [&](const auto& rel) {
        return fs::exists(setup.home / rel, ec);
      });
  // When the assistant takes no cloud entry, or no URL is configured, the snippet offered falls
  // back to the local entry.
  const bool use_cloud = cloud && assistant.cloud && !setup.cloud_mcp_url.empty();
  ojson snippet = {
      {assistant.servers_key,
       {{kServerName, use_cloud ? cloud_entry(assistant, setup) : local_entry(assistant, setup)}}}};
  nlohmann::json record = {{"id", assistant.id},
                           {"label", assistant.label},
                           {"config_path", shown_path(file)},
                           {"present", present},
                           {"connected", entry && points_here(*entry, assistant, setup)},
                           {"snippet", snippet.dump(2)}};
  // target is set only on cloud requests that have an entry: a url means cloud, otherwise a
  // command means local, and otherwise target stays unset.
  if (cloud && entry) {
    if (entry->contains("url"))
      record["target"] = "cloud";
    else if (entry->contains("command"))
      record["target"] = "local";
  }
  return record;
}

Result<void, ConnectError> connect_client(const ClientConfig& assistant, const ClientSetup& setup,
                                          bool cloud) {
  if (cloud && !assistant.cloud)
    return fail(ConnectFault::NotSupported, assistant.label +
                                                " se branche sur le compte depuis ses propres "
                                                "réglages (connecteur personnalisé).");
  if (cloud && setup.cloud_mcp_url.empty())
    return fail(ConnectFault::NotSupported,
                "aucun serveur Vorlo Cloud n'est configuré (VORLO_CLOUD_URL)");
  const fs::path file = setup.home / assistant.config;
  auto config = read_config(assistant, file);
  if (!config) return fail(ConnectFault::Unparsable, config.error());
  auto edited = set_member(config->doc, assistant.servers_key, kServerName,
                           cloud ? cloud_entry(assistant, setup) : local_entry(assistant, setup));
  if (!edited)
    return fail(ConnectFault::Unparsable,
                "dans " + shown_path(file) + ", ligne " + std::to_string(edited.error().line) +
                    " : " + edited.error().reason + " : le fichier n'a pas été modifié.");
  // An existing file whose edited text equals its current text is left untouched, so no backup is
  // made; a missing file is always written.
  if (config->exists && *edited == config->doc.text()) return {};
  if (auto written = replace_file(file, *edited); !written)
    return fail(ConnectFault::WriteFailed, "configuration non écrite : " + written.error());
  return {};
}

}  // namespace vorlo::clients
