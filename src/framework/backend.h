#pragma once
// What the shell asks of the desktop toolkit. The GTK/WebKit backend is the real one; tests use a
// recording fake (tests/support/fake_backend.h). Window requests and script evaluation may be
// called from any thread: the backend carries them to the user-interface thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/tray.h"
#include "framework/window.h"

namespace vorlo::fw {

class Backend {
 public:
  virtual ~Backend() = default;

  // Builds a window (user-interface thread). Fails when the label is taken or the toolkit refuses.
  virtual Result<> build_window(const WindowConfig& config) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual Result<> show_window(std::string_view label) = 0;
  virtual Result<> focus_window(std::string_view label) = 0;
  virtual Result<> hide_window(std::string_view label) = 0;
  virtual Result<> close_window(std::string_view label) = 0;
  // Whether the window is shown (user-interface thread).
  virtual bool window_visible(std::string_view label) = 0;

  // Replaces the window's start script: every later load of its top frame (a reload included)
  // starts with this one, before the page's own scripts. An empty script removes it.
  virtual Result<> set_init_script(std::string_view label, std::string script) = 0;

  // Queues a page script for the window's web view; reports only whether it could be queued.
  virtual Result<> eval_script(std::string_view label, std::string script) = 0;

  // Queues a closure for the user-interface thread; fails once the event loop has ended.
  virtual Result<> run_on_ui_thread(std::function<void()> task) = 0;

  // Asks the application to exit with this code; the exit-requested event follows.
  virtual void request_exit(int code) = 0;

  // Tray.
  virtual Result<std::shared_ptr<MenuItem>> create_menu_item(const MenuItemConfig& config) = 0;
  virtual Result<> build_tray(TrayConfig config) = 0;
  // Whether a tray host shows the icon, so that it can bring a hidden window back (user-interface
  // thread).
  virtual bool tray_host_present() = 0;

  // The application's default window icon, when the binary carries one.
  virtual std::optional<RgbaImage> default_window_icon() = 0;
};

}  // namespace vorlo::fw
