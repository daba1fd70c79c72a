#include "mcp/stdio_loop.h"

#include <string>

namespace vorlo::mcp {

int serve_lines(McpSession& session, std::istream& in, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto reply = session.handle_line(line)) {
      out << *reply << '\n';
      out.flush();
      if (!out) break;  // the client went away
    }
  }
  return 0;
}

}  // namespace vorlo::mcp
