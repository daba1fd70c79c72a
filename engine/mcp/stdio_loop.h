#pragma once
// Newline-delimited JSON-RPC over a pair of streams: one message a line, each reply flushed.
#include <istream>
#include <ostream>

#include "mcp/mcp_session.h"

namespace vorlo::mcp {

// Serves until the input ends; returns the exit status (0).
int serve_lines(McpSession& session, std::istream& in, std::ostream& out);

}  // namespace vorlo::mcp
