/*
 * Exposes the assistant list and the connect action over HTTP. Each request rebuilds the
 * ClientSetup from the current environment, so a changed HOME or cloud variable shows on the next
 * call. The list route gives one client_record per entry of client_configs; the connect route
 * writes the entry, maps each ConnectFault to a status and answers with the record read back
 * afterwards.
 */
#include "clients/client_routes.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorlo::clients {
namespace {

namespace fs = std::filesystem;
using http::Outcome;
using http::Request;

constexpr const char* kCloudMcpVariable = "VORLO_CLOUD_MCP_URL";
constexpr std::size_t kPasswdBufferSize = 4096;  // when the system gives no size
constexpr std::size_t kPasswdBufferMax = 1 << 20;

fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Without HOME, the password database is asked instead. On ERANGE the buffer doubles, e.g. from
  // 4096 to 8192 bytes, and stops growing at 1 << 20 bytes. If no home folder is found, the
  // temporary folder is used.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : kPasswdBufferSize);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < kPasswdBufferMax)
    buffer.resize(buffer.size() * 2);
  if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
  return fs::temp_directory_path();
}

bool wants_cloud(const Request& req) { return req.query("target").value_or("") == "cloud"; }

}  // namespace

ClientSetup current_setup(const fs::path& data_dir, const std::string& account_mcp_url) {
  std::error_code ec;
  // On failure ec is set and exe is left as an empty path.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const char* mcp = std::getenv(kCloudMcpVariable);
  // An empty variable counts as unset, so the account's address is used.
  std::string cloud_mcp = mcp && *mcp ? mcp : account_mcp_url;
  return {home_folder(), exe, fs::absolute(data_dir, ec), cloud_mcp};
}

void register_client_routes(http::Router& router, const fs::path& data_dir,
                            const std::string& account_mcp_url) {
  router.get("/clients", [data_dir, account_mcp_url](const Request& req) -> Outcome<> {
    const ClientSetup setup = current_setup(data_dir, account_mcp_url);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& assistant : client_configs())
      list.push_back(client_record(assistant, setup, wants_cloud(req)));
    // mcp_url: the address written into cloud configurations, so the page shows the same one.
    return nlohmann::json{{"clients", std::move(list)}, {"mcp_url", setup.cloud_mcp_url}};
  });

  router.post("/clients/{id}/connect",
              [data_dir, account_mcp_url](const Request& req) -> Outcome<> {
                const ClientConfig* assistant = find_client(req.params.at(0));
                if (!assistant) return http::not_found("assistant inconnu : " + req.params.at(0));
                // TRY returns the router's error at once when the body or its target field is
                // refused, before any file is read.
                const auto body = TRY(req.object_body());
                const bool cloud =
                    TRY(http::fields::optional_string(body, "target")).value_or("") == "cloud";
                const ClientSetup setup = current_setup(data_dir, account_mcp_url);
                auto written = connect_client(*assistant, setup, cloud);
                if (!written) {
                  // A file that cannot be read or take the entry answers 422, an unsupported
                  // target 400, and a failed write 500.
                  switch (written.error().kind) {
                    case ConnectFault::Unparsable:
                      return http::failure(422, written.error().text);
                    case ConnectFault::NotSupported:
                      return http::bad_request(written.error().text);
                    case ConnectFault::WriteFailed:
                      return http::failure(500, written.error().text);
                  }
                }
                return nlohmann::json{{"client", client_record(*assistant, setup, cloud)}};
              });
}

}  // namespace vorlo::clients
