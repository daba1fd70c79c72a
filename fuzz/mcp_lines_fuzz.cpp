// The JSON-RPC reader of `vorlo-core mcp`: the input is what an assistant writes on standard
// input (lines of JSON-RPC messages), served by the engine's own line loop and session with every
// tool on its store. Every line written back must be one JSON value.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz_home.h"
#include "mcp/server_instructions.h"
#include "mcp/stdio_loop.h"
#include "mcp/tools.h"

namespace {

using namespace vorlo;

struct Server {
  fuzz::FuzzHome home;
  mcp::LazyStore store{home.data_dir(), serve::schema_modules()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server server;
  server.home.reset();
  mcp::McpSession session(mcp::kServerVersion, mcp::all_tools(server.store),
                          mcp::kServerInstructions);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  mcp::serve_lines(session, in, out);
  std::istringstream written(out.str());
  for (std::string line; std::getline(written, line);) {
    if (!nlohmann::json::accept(line))
      fuzz::FuzzHome::abort_with("a reply line that is not JSON: " + line.substr(0, 200));
  }
  return 0;
}
