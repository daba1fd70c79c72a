/*
 * Holds the text the server gives an assistant at initialize, naming the tools and when to use
 * each, along with the version string it reports. The tool names in the text must match the
 * registered tools, since the assistant calls them by name.
 */
#pragma once
// What the MCP server tells an assistant about itself at initialize.
namespace vorlo::mcp {

// The rule about messages starting with ## repeats the one in memory_store's description, and
// extends it to memory_update.
inline constexpr const char* kServerInstructions =
    "Vorlo is the user's personal memory. Call memory_whats_up at the start of every "
    "conversation about the user, memory_search before any answer that depends on their "
    "context, and memory_store to keep one fact per memory with the right type and a short "
    "project. When the user corrects or updates something Vorlo already holds (\"I moved to "
    "Nantes\"), find that memory and change it with memory_update rather than storing a new one "
    "beside it; when they ask you to forget something, archive it with memory_forget "
    "(memory_restore brings it back). memory_get, memory_list, memory_projects and "
    "memory_related read memories by id, page, project or link. If a message starts with ##, it "
    "is private: save nothing from it, neither with memory_store nor with memory_update. To "
    "follow a piece of work step by step, create a plan with plan_create: the user approves the "
    "draft and each completed phase in the Vorlo dashboard, and changes come as amendments they "
    "accept.";

inline constexpr const char* kServerVersion = "0.1.1";

}  // namespace vorlo::mcp
