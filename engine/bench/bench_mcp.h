#pragma once
// An assistant's `vorlo-core mcp` process for a benchmark, asked one JSON-RPC line at a time.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace vorlo::bench {

class Mcp {
 public:
  // Started on the data folder and initialised; its standard error goes to /dev/null.
  Mcp(const std::filesystem::path& exe, const std::filesystem::path& home);
  ~Mcp();
  Mcp(const Mcp&) = delete;
  Mcp& operator=(const Mcp&) = delete;

  // The reply to one request; null when none came.
  nlohmann::json call(const std::string& line);
  // The reply to a tools/call of `tool` with `arguments` (request number `id`).
  nlohmann::json call_tool(int id, const std::string& tool, nlohmann::json arguments);

 private:
  bool send(std::string line);
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
};

}  // namespace vorlo::bench
