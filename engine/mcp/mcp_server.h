#pragma once
#include <filesystem>

#include "store/migrations.h"

namespace vorlo::mcp {

// `vorlo-core mcp`: the MCP server over standard input and output, on the store in data_dir
// with the modules' tables of `schema`. Returns the process exit status.
int run_mcp_server(const std::filesystem::path& data_dir, const store::MigrationRegistry& schema);

}  // namespace vorlo::mcp
