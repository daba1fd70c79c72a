#pragma once
// Notification-area icon and its menu, as the shell sees them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::fw {

class AppHandle;

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, straight alpha
};

struct MenuItemConfig {
  std::string id;
  std::string text;
  bool enabled = true;
};

// A shared reference to one item of the tray menu: a text set here is what the menu shows.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual const std::string& id() const = 0;
  virtual std::string text() const = 0;
  virtual bool enabled() const = 0;
  // Any thread: carried out on the user-interface thread while the caller waits; fails
  // instead of waiting once the event loop has ended.
  virtual Result<> set_text(const std::string& text) = 0;
};

enum class MouseButton { Left, Middle };

// A click on the icon. The host reports whole gestures only (a left click as Activate, a middle
// one as SecondaryActivate) and opens the menu itself on the context gesture.
struct TrayIconEvent {
  MouseButton button = MouseButton::Left;
};

struct MenuEvent {
  std::string id;
};

struct TrayConfig {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::vector<std::shared_ptr<MenuItem>> menu;  // in order, no separators
  bool menu_on_left_click = false;
  std::function<void(const AppHandle&, const MenuEvent&)> on_menu_event;
  std::function<void(const AppHandle&, const TrayIconEvent&)> on_icon_event;
  // A tray host came or went: whether one now shows the icon (user-interface thread).
  std::function<void(const AppHandle&, bool host_present)> on_host_change;
};

}  // namespace vorlo::fw
