#include "clients/client_routes.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "account/cloud_client.h"

namespace vorlo::clients {
namespace {

namespace fs = std::filesystem;
using http::Outcome;
using http::Request;

constexpr const char* kCloudMcpVariable = "VORLO_CLOUD_MCP_URL";

fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return fs::temp_directory_path();
}

bool wants_cloud(const Request& req) { return req.query("target").value_or("") == "cloud"; }

}  // namespace

ClientSetup current_setup(const fs::path& data_dir) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const char* mcp = std::getenv(kCloudMcpVariable);
  std::string cloud_mcp =
      mcp && *mcp ? mcp : account::CloudClient(account::cloud_url_from_environment()).mcp_url();
  return {home_folder(), exe, fs::absolute(data_dir, ec), cloud_mcp};
}

void register_client_routes(http::Router& router, http::EngineServices& services) {
  router.get("/clients", [&services](const Request& req) -> Outcome<> {
    const ClientSetup setup = current_setup(services.data_dir);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& assistant : client_specs())
      list.push_back(client_record(assistant, setup, wants_cloud(req)));
    // mcp_url: the address written into cloud configurations, so the page shows the same one.
    return nlohmann::json{{"clients", std::move(list)}, {"mcp_url", setup.cloud_mcp_url}};
  });

  router.post("/clients/{id}/connect", [&services](const Request& req) -> Outcome<> {
    const ClientSpec* assistant = find_client(req.params.at(0));
    if (!assistant) return http::not_found("assistant inconnu : " + req.params.at(0));
    auto body = req.object_body();
    if (!body) return std::unexpected(body.error());
    auto target = http::fields::optional_string(*body, "target");
    if (!target) return std::unexpected(target.error());
    const bool cloud = target->value_or("") == "cloud";
    const ClientSetup setup = current_setup(services.data_dir);
    auto written = connect_client(*assistant, setup, cloud);
    if (!written) {
      switch (written.error().kind) {
        case ConnectError::Unparsable:
          return http::failure(422, written.error().text);
        case ConnectError::NotSupported:
          return http::bad_request(written.error().text);
        case ConnectError::WriteFailed:
          return http::failure(500, written.error().text);
      }
    }
    return nlohmann::json{{"client", client_record(*assistant, setup, cloud)}};
  });
}

}  // namespace vorlo::clients
