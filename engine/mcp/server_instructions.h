#pragma once
// What the MCP server tells an assistant about itself at initialize.
namespace vorlo::mcp {

inline constexpr const char* kServerInstructions =
    "Vorlo is the user's personal memory. Call memory_whats_up at the start of every "
    "conversation about the user, memory_search before any answer that depends on their "
    "context, and memory_store to keep one fact per memory with the right type and a short "
    "project. If a message starts with ##, it is private: save nothing from it. To follow a "
    "piece of work step by step, create a plan with plan_create: the user approves the draft and "
    "each completed phase in the Vorlo dashboard, and changes come as amendments they accept.";

inline constexpr const char* kServerVersion = "0.1.1";

}  // namespace vorlo::mcp
