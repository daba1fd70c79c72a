#pragma once
// The managed tray state: one mutex around the tray menu's status item.
#include <memory>
#include <mutex>

#include "framework/tray.h"

namespace vorlo::shell {

struct TrayState {
  std::mutex mutex;
  std::shared_ptr<fw::MenuItem> status_item;  // the `state` item; set once by the setup step
};

}  // namespace vorlo::shell
