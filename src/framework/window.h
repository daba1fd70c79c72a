#pragma once
// Web-view windows as the shell sees them: built from a config, addressed by label.
#include <cstdint>
#include <optional>
#include <string>

namespace vorlo::fw {

struct Size {
  int width = 0;
  int height = 0;
};

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct WindowConfig {
  std::string label;
  std::string page;  // embedded asset, relative to vorlo://localhost/ ("splash.html")
  std::string title;
  Size inner_size;
  std::optional<Size> min_inner_size;
  bool resizable = true;
  bool centered = false;
  bool visible = true;
  // Runs at document start of every top-frame load, before the page's own scripts.
  std::optional<std::string> init_script;
  // What the window and its web view show where the page has not painted (yet): the page's own
  // background, so that no other colour flashes while it loads.
  std::optional<Color> background;
};

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused };

// Handed to the window-event handler; a close request may be prevented.
class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  WindowEventKind kind_;
  bool close_prevented_ = false;
};

}  // namespace vorlo::fw
