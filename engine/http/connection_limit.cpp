/*
 * Keeps weak handles to open connections in arrival order under one mutex, so the front of the
 * list is the oldest. add appends a connection and, past the cap, evicts the first idle one still
 * alive; remove erases a connection by the iterator add returned.
 */
#include "http/connection_limit.h"

namespace vorlo::http {

ConnectionLimit::Entry ConnectionLimit::add(const std::shared_ptr<Evictable>& connection) {
  bool over = false;
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    entry = open_.insert(open_.end(), connection);
    over = open_.size() > cap_;
  }
  // The cap check runs after the lock is released, because evict_oldest_idle takes the same
  // non-recursive mutex.
  if (over) evict_oldest_idle();
  return entry;
}

void ConnectionLimit::remove(Entry entry) {
  std::lock_guard lock(mutex_);
  open_.erase(entry);
}

bool ConnectionLimit::evict_oldest_idle() {
  std::shared_ptr<Evictable> victim;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : open_) {
      auto c = weak.lock();
      if (c && c->idle()) {
        victim = std::move(c);
        break;
      }
    }
  }
  if (!victim) return false;
  victim->evict();
  return true;
}

size_t ConnectionLimit::size() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

}  // namespace vorlo::http
