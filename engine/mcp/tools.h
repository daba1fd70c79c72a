#pragma once
// The tools of `vorlo-core mcp`, on a store opened at the first call that needs it.
#include <filesystem>
#include <memory>
#include <vector>

#include "mcp/mcp_session.h"
#include "store/store.h"

namespace vorlo::mcp {

class LazyStore {
 public:
  LazyStore(std::filesystem::path data_dir, const store::MigrationRegistry& schema)
      : data_dir_(std::move(data_dir)), schema_(schema) {}
  // Opens the store on first use (a single connection: one MCP server serves one assistant).
  Result<store::Store*> get();
  // The store's connection, opening the store first when needed.
  Result<store::Store::Lease> connection();

 private:
  std::filesystem::path data_dir_;
  const store::MigrationRegistry& schema_;
  std::shared_ptr<store::Store> store_;
};

// The memory types an assistant may give, in the dashboard's order.
inline const std::vector<std::string> kMemoryTypes = {
    "technical_decision", "preference", "intention", "context", "note", "todo", "bug",
    "architecture"};
inline constexpr std::size_t kMaxProjectChars = 80;

std::vector<Tool> memory_tools(LazyStore& store);
// memory_get, memory_update, memory_forget, memory_restore.
std::vector<Tool> memory_edit_tools(LazyStore& store);
// memory_list, memory_projects, memory_related.
std::vector<Tool> memory_browse_tools(LazyStore& store);
std::vector<Tool> plan_tools(LazyStore& store);
std::vector<Tool> duplicate_tools(LazyStore& store);

// Every tool, memory first.
std::vector<Tool> all_tools(LazyStore& store);

}  // namespace vorlo::mcp
