#pragma once
// Activity events (a memory saved, memories recalled), kept in the store so that the events of
// every process (the HTTP engine, each MCP server) reach the dashboard's activity feed.
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace vorlo::store::activity {

inline constexpr const char* kStore = "store";
inline constexpr const char* kRecall = "recall";
// Older events are dropped past this many.
inline constexpr int kKeepEvents = 1000;

struct Event {
  std::string kind;
  std::vector<std::string> ids;
};

Result<void> record(Db& db, const std::string& kind, const std::vector<std::string>& ids);

struct Page {
  std::vector<Event> events;
  std::string last;  // cursor: decimal digits, URL-safe as it is
};
// No cursor (or one that is not ours): no events and the current cursor. Otherwise the events
// after it, oldest first, at most kKeepEvents.
Result<Page> after(Db& db, const std::optional<std::string>& cursor);

}  // namespace vorlo::store::activity
