#pragma once
// Whether a tray host is there to show the icon, as the StatusNotifierWatcher tells it: its
// IsStatusNotifierHostRegistered property, read through the generated watcher proxy when the
// watcher appears and again, asynchronously, whenever it announces a host coming or going.
// User-interface thread.
#include <gio/gio.h>

#include <functional>

#include "framework/gtk/glib_owners.h"

namespace vorlo::fw::gtk {

class TrayHostWatch {
 public:
  // Watches the session bus; without one, no host is ever present.
  TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;
  ~TrayHostWatch();

  // The watcher's last answer, without asking: false until it has answered, and while no watcher
  // is on the bus.
  bool host_present() const { return present_; }

  // Called whenever the answer changes.
  void on_change(std::function<void(bool present)> handler) { on_change_ = std::move(handler); }

 private:
  static void on_proxy_ready(GObject* source, GAsyncResult* result, gpointer self);
  static void on_host_reply(GObject* source, GAsyncResult* result, gpointer self);
  void ask();
  void update();

  GObjectPtr<GCancellable> cancellable_;  // cancelled with the watch: no reply touches it then
  GObjectPtr<GDBusProxy> proxy_;  // the generated watcher proxy (status_notifier_watcher_dbus.h)
  bool present_ = false;
  std::function<void(bool)> on_change_;
};

}  // namespace vorlo::fw::gtk
