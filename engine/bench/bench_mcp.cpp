/*
 * Runs `vorlo-core mcp` as a child with pipes on its standard input and output, and exchanges
 * newline-terminated JSON-RPC messages with it. The constructor spawns it with VORLO_HOME as its
 * only environment variable, then sends the initialize request and the initialized notification.
 * After that, call and call_tool each write one line and read until a reply carrying an id
 * arrives. Bytes read past that reply stay in buffer_ for the next call.
 */
#include "bench/bench_mcp.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace vorlo::bench {

using nlohmann::json;

Mcp::Mcp(const std::filesystem::path& exe, const std::filesystem::path& home) {
  int in[2], out[2];
  // O_CLOEXEC keeps these ends out of any later child; the dup2 actions still give this child its
  // standard input and output, because dup2 copies do not keep the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  std::string env = "VORLO_HOME=" + home.string();
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("mcp"), nullptr};
  std::vector<char*> envp = {env.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  to_ = in[1];
  from_ = out[0];
  call(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
       R"("2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
  send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
}

// to_ is closed before waiting, so the child's standard input reaches end of file while waitpid
// blocks.
Mcp::~Mcp() {
  ::close(to_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  ::close(from_);
}

json Mcp::call(const std::string& line) {
  if (!send(line)) return nullptr;
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      auto reply = json::parse(buffer_.substr(0, nl), nullptr, false);
      buffer_.erase(0, nl + 1);
      // Lines without an id, such as notifications, and lines that are not JSON are dropped, and
      // reading goes on.
      if (reply.is_object() && reply.contains("id")) return reply;
      continue;
    }
    char chunk[65536];
    ssize_t n = ::read(from_, chunk, sizeof chunk);
    // End of file or a read error ends the wait with null, as does a failed send above.
    if (n <= 0) return nullptr;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

json Mcp::call_tool(int id, const std::string& tool, json arguments) {
  const json request = {{"jsonrpc", "2.0"},
                        {"id", id},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", std::move(arguments)}}}};
  return call(request.dump());
}

bool Mcp::send(std::string line) {
  line.push_back('\n');
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(to_, line.data() + done, line.size() - done);
    // write may take fewer bytes than asked, so the loop resumes from done; zero or an error gives
    // false.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vorlo::bench
