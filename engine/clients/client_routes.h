#pragma once
// GET /clients (and ?target=cloud), POST /clients/{id}/connect.
#include "clients/client_config.h"
#include "http/router.h"

namespace vorlo::clients {

// Home folder, this executable, the data folder and the account's MCP server, as the engine
// runs now.
ClientSetup current_setup(const std::filesystem::path& data_dir);

void register_client_routes(http::Router& router, const std::filesystem::path& data_dir);

}  // namespace vorlo::clients
