#pragma once
// Whether a tray host is there to show the icon, as the StatusNotifierWatcher tells it: its
// IsStatusNotifierHostRegistered property, read again whenever the watcher announces a host
// coming or going and whenever the watcher's name changes owner. User-interface thread.
#include <gio/gio.h>

#include <memory>
#include <optional>

#include "framework/gtk/glib_owners.h"

namespace vorlo::fw::gtk {

class TrayHostWatch {
 public:
  // Watches the session bus; without one, no host is ever present.
  TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;
  ~TrayHostWatch();

  // The last answer the watcher gave; asked at once while none has come yet.
  bool host_present();

 private:
  void refresh();
  void forget();
  static void on_reply(GObject* bus, GAsyncResult* result, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> pending_;
  guint watch_id_ = 0;
  guint host_signals_ = 0;
  bool watcher_present_ = false;
  std::optional<bool> host_registered_;  // none until the watcher has answered
};

}  // namespace vorlo::fw::gtk
