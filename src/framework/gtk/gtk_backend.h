#pragma once
// The real Backend: GTK windows hosting WebKit web views, addressed by label, the tray through
// the StatusNotifierItem module, and the exit request. Window operations, script evaluation and
// closures may be requested from any thread; they are carried out on the user-interface thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "framework/app_builder.h"
#include "framework/app_context.h"
#include "framework/backend.h"
#include "framework/gtk/command_bridge.h"
#include "framework/gtk/glib_owners.h"
#include "framework/gtk/tray/status_notifier_tray.h"
#include "framework/gtk/tray/tray_host_watch.h"
#include "framework/gtk/window_icon.h"

namespace vorlo::fw::gtk {

class GtkBackend final : public Backend {
 public:
  GtkBackend(std::shared_ptr<const AppContext> context, GObjectPtr<WebKitWebContext> web_context,
             InvokeHandler invoke_handler, WindowEventFn on_window_event,
             ExternalLinkFn on_external_link);

  // Called once the application handle exists, before any window is built.
  void attach(std::weak_ptr<AppShared> app) { app_ = std::move(app); }
  // Receives every exit request on the user-interface thread.
  void on_exit_requested(std::function<void(int)> handler) { exit_handler_ = std::move(handler); }

  Result<> build_window(const WindowConfig& config) override;
  bool has_window(std::string_view label) override;
  Result<> show_window(std::string_view label) override;
  Result<> focus_window(std::string_view label) override;
  Result<> hide_window(std::string_view label) override;
  Result<> close_window(std::string_view label) override;
  bool window_visible(std::string_view label) override;
  Result<> set_init_script(std::string_view label, std::string script) override;
  Result<> eval_script(std::string_view label, std::string script) override;
  Result<> run_on_ui_thread(std::function<void()> task) override;
  void request_exit(int code) override;
  Result<std::shared_ptr<MenuItem>> create_menu_item(const MenuItemConfig& config) override;
  Result<> build_tray(TrayConfig config) override;
  bool tray_host_present() override;
  std::optional<RgbaImage> default_window_icon() override;
  // The default window icon as the windows show it; null when the program carries none.
  GdkPixbuf* default_window_pixbuf() const { return icon_ ? icon_->pixbuf.get() : nullptr; }

  struct Window {
    GtkBackend* backend;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    bool alive = true;
    // Scripts asked for while the page loads run once it has loaded, so that they find the
    // page's own globals (a failure reported before the start-up page is there).
    bool loading = true;
    std::vector<std::string> held_scripts;
    UserScriptPtr init_script;  // the start script set last, if any
    std::string page_lang;      // the page's language at its last right click
  };

  AppHandle handle() const;
  void window_event(Window& window, WindowEvent& event);
  void window_destroyed(Window& window);
  void external_link(Window& window, const std::string& url);

 private:
  Result<> build_window_on_ui(const WindowConfig& config);
  // Runs op on the window now (user-interface thread) or queues it (any other thread).
  Result<> window_request(std::string_view label, std::function<void(Window&)> op);
  Window* find(std::string_view label);

  std::shared_ptr<const AppContext> context_;
  std::optional<WindowIcon> icon_;  // decoded once, from the context's PNG
  GObjectPtr<WebKitWebContext> web_context_;
  CommandBridge bridge_;
  WindowEventFn on_window_event_;
  ExternalLinkFn on_external_link_;
  std::weak_ptr<AppShared> app_;
  std::function<void(int)> exit_handler_;

  // User-interface thread only. Records outlive their windows: late signals may still name them.
  std::list<Window> records_;
  std::map<std::string, Window*, std::less<>> windows_;
  // The live labels, for lookups from other threads.
  std::mutex labels_mutex_;
  std::set<std::string, std::less<>> labels_;

  std::unique_ptr<StatusNotifierTray> tray_;
  TrayHostWatch host_watch_;
};

}  // namespace vorlo::fw::gtk
