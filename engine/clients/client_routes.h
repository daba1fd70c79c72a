#pragma once
// GET /clients (and ?target=cloud), POST /clients/{id}/connect.
#include "clients/client_config.h"
#include "http/router.h"

namespace vorlo::clients {

// Home folder, this executable, the data folder and the cloud's MCP address (VORLO_CLOUD_MCP_URL
// when it is set, else the account's, empty without a cloud service), as the engine runs now.
ClientSetup current_setup(const std::filesystem::path& data_dir,
                          const std::string& account_mcp_url);

void register_client_routes(http::Router& router, const std::filesystem::path& data_dir,
                            const std::string& account_mcp_url);

}  // namespace vorlo::clients
