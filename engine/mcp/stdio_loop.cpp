#include "mcp/stdio_loop.h"

#include <string>

namespace vorlo::mcp {
namespace {

enum class LineRead { Line, TooLong, End };

// Reads up to the next newline into line. Past max bytes the rest of the line is read and
// dropped, so a huge line never sits in memory.
LineRead read_line(std::streambuf& in, std::string& line, std::size_t max) {
  line.clear();
  bool too_long = false;
  for (;;) {
    const int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (too_long) return LineRead::TooLong;
      return line.empty() ? LineRead::End : LineRead::Line;
    }
    if (c == '\n') return too_long ? LineRead::TooLong : LineRead::Line;
    if (too_long) continue;
    if (line.size() == max) {
      too_long = true;
      line.clear();
      line.shrink_to_fit();
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

int serve_lines(McpSession& session, std::istream& in, std::ostream& out) {
  std::streambuf* input = in.rdbuf();
  std::string line;
  for (;;) {
    const LineRead got = read_line(*input, line, kMaxLineBytes);
    if (got == LineRead::End) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::optional<std::string> reply =
        got == LineRead::TooLong ? McpSession::oversized_line_reply() : session.handle_line(line);
    if (reply) {
      out << *reply << '\n';
      out.flush();
      if (!out) break;  // the client went away
    }
  }
  return 0;
}

}  // namespace vorlo::mcp
