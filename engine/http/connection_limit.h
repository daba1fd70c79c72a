#pragma once
// The open connections in the order they came. Past the cap, the oldest idle one (waiting for a
// request, or closing) is closed to make room, so idle or slow clients can't shut out new ones.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace vorlo::http {

class Evictable {
 public:
  virtual ~Evictable() = default;
  virtual bool idle() const = 0;
  virtual void evict() = 0;  // on the I/O thread
};

class ConnectionLimit {
 public:
  using Entry = std::list<std::weak_ptr<Evictable>>::iterator;
  explicit ConnectionLimit(size_t cap) : cap_(cap) {}

  // Adds a connection (I/O thread); past the cap, evicts the oldest idle one if there is one.
  Entry add(const std::shared_ptr<Evictable>& connection);
  void remove(Entry entry);  // from the connection's destructor, on any thread
  // Evicts the oldest idle connection; false when none is idle (I/O thread).
  bool evict_oldest_idle();
  size_t size() const;

 private:
  size_t cap_;
  mutable std::mutex mutex_;
  std::list<std::weak_ptr<Evictable>> open_;
};

}  // namespace vorlo::http
