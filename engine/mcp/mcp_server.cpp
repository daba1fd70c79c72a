#include "mcp/mcp_server.h"

#include <csignal>
#include <iostream>

#include "mcp/server_instructions.h"
#include "mcp/stdio_loop.h"
#include "mcp/tools.h"

namespace vorlo::mcp {

int run_mcp_server(const std::filesystem::path& data_dir, const store::MigrationRegistry& schema) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that goes away ends the loop, not the process
  std::ios::sync_with_stdio(false);
  LazyStore store(data_dir, schema);
  McpSession session(kServerVersion, all_tools(store), kServerInstructions);
  return serve_lines(session, std::cin, std::cout);
}

}  // namespace vorlo::mcp
