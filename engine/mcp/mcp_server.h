#pragma once
#include <filesystem>

namespace vorlo::mcp {

// `vorlo-core mcp`: the MCP server over standard input and output, on the store in data_dir.
// Returns the process exit status.
int run_mcp_server(const std::filesystem::path& data_dir);

}  // namespace vorlo::mcp
