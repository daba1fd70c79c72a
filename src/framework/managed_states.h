#pragma once
// Managed states keyed by their type. Registered once while the application is assembled; a
// lookup of a type never registered is a broken invariant and ends the program.
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "framework/fatal.h"

namespace vorlo::fw {

class ManagedStates {
 public:
  template <class T>
  void manage(std::shared_ptr<T> state) {
    states_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(state));
  }

  template <class T>
  T& get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end())
      fatal(std::string("managed state not registered: ") + typeid(T).name());
    return *static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace vorlo::fw
