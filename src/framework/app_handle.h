#pragma once
// The cheap, copyable reference to the running application that every handler receives.
#include <memory>

#include "framework/backend.h"
#include "framework/managed_states.h"

namespace vorlo::fw {

struct AppShared {
  std::shared_ptr<Backend> backend;
  ManagedStates states;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

  template <class T>
  T& state() const {
    return shared_->states.get<T>();
  }

  Backend& backend() const { return *shared_->backend; }

 private:
  std::shared_ptr<AppShared> shared_;
};

}  // namespace vorlo::fw
