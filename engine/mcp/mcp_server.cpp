#include "mcp/mcp_server.h"

#include "core/log.h"

namespace vorlo::mcp {

int run_mcp_server(const std::filesystem::path&) {
  core::log_line("le serveur MCP n'est pas encore disponible");
  return 1;
}

}  // namespace vorlo::mcp
